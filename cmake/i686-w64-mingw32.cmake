# Cross-build for 32-bit Windows with Debian's MinGW-w64 toolchain; tests run
# under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TESSORA_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
