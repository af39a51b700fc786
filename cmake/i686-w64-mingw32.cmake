# Cross-build for 32-bit Windows with Debian's MinGW-w64 toolchain; tests run
# under Wine. The posix thread model gives GoogleTest the std::mutex it needs;
# the DLL uses no threads and links libgcc and libstdc++ statically, so it
# imports no libwinpthread (the export check verifies that).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TESSORA_MINGW_TRIPLET i686-w64-mingw32)

find_program(TESSORA_MINGW_GCC NAMES i686-w64-mingw32-gcc-posix REQUIRED)
find_program(TESSORA_MINGW_GXX NAMES i686-w64-mingw32-g++-posix REQUIRED)
set(CMAKE_C_COMPILER ${TESSORA_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${TESSORA_MINGW_GXX})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# `cmake --install --strip` and CPack strip the shipped DLL with this one;
# named here so that it never falls back to the host's strip, whose
# handling of PE files depends on how the host's binutils were configured.
find_program(CMAKE_STRIP NAMES i686-w64-mingw32-strip REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Through a wrapper that reruns a program when Wine itself crashes on exit
# (see tools/wine-run.sh); the program's own status is passed on unchanged.
find_program(TESSORA_WINE NAMES wine)
if(TESSORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh ${TESSORA_WINE})
endif()
