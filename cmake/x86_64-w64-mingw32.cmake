# Cross-build for 64-bit Windows with Debian's MinGW-w64 toolchain; tests run
# under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TESSORA_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
