# The part of a MinGW-w64 toolchain file that is the same for both Windows
# targets; the toolchain file sets TESSORA_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR, then includes this.
#
# The posix thread model gives GoogleTest the std::mutex it needs; the DLL
# uses no threads and links libgcc and libstdc++ statically, so it imports no
# libwinpthread (the export check verifies that).
set(CMAKE_SYSTEM_NAME Windows)

find_program(TESSORA_MINGW_GCC NAMES ${TESSORA_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(TESSORA_MINGW_GXX NAMES ${TESSORA_MINGW_TRIPLET}-g++-posix REQUIRED)
set(CMAKE_C_COMPILER ${TESSORA_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${TESSORA_MINGW_GXX})
set(CMAKE_RC_COMPILER ${TESSORA_MINGW_TRIPLET}-windres)
# `cmake --install --strip` and CPack strip the shipped DLL with this one;
# named here so that it never falls back to the host's strip, whose
# handling of PE files depends on how the host's binutils were configured.
find_program(CMAKE_STRIP NAMES ${TESSORA_MINGW_TRIPLET}-strip REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The tests run through a wrapper that reruns a program when Wine itself
# crashes on exit (see tools/wine-run.sh); the program's own status is
# passed on unchanged. Debian's wine starts the 64-bit loader for a 64-bit
# program.
find_program(TESSORA_WINE NAMES wine)
if(TESSORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh ${TESSORA_WINE})
endif()
