# Cross-build for 64-bit Windows with Debian's MinGW-w64 toolchain; tests run
# under 64-bit Wine. As for the 32-bit build, the posix thread model gives
# GoogleTest its std::mutex, and the DLL links libgcc and libstdc++
# statically, so it imports no libwinpthread (the export check verifies that).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TESSORA_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(TESSORA_MINGW_GCC NAMES x86_64-w64-mingw32-gcc-posix REQUIRED)
find_program(TESSORA_MINGW_GXX NAMES x86_64-w64-mingw32-g++-posix REQUIRED)
set(CMAKE_C_COMPILER ${TESSORA_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${TESSORA_MINGW_GXX})
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# `cmake --install --strip` and CPack strip the shipped DLL with this one;
# named here so that it never falls back to the host's strip, whose
# handling of PE files depends on how the host's binutils were configured.
find_program(CMAKE_STRIP NAMES x86_64-w64-mingw32-strip REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian's wine starts the 64-bit loader for a 64-bit program; through the
# same wrapper as the 32-bit tests (see tools/wine-run.sh).
find_program(TESSORA_WINE NAMES wine)
if(TESSORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh ${TESSORA_WINE})
endif()
