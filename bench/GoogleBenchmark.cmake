# Included from the top-level CMakeLists.txt before TESSORA_BUILD_BENCHMARKS
# is declared: tells whether Google Benchmark is at hand, without fetching
# anything, so that a normal build works offline and without it.
#   Linux:   Debian's libbenchmark-dev, through find_package.
#   Windows: its Debian sources, unpacked by tools/fetch-benchmark-sources.sh
#            (run by tools/install-dependencies.sh) into
#            TESSORA_BENCHMARK_SOURCE_DIR and built by bench/CMakeLists.txt
#            with the MinGW toolchain of either DLL (Debian ships no MinGW
#            build of it).
# Sets TESSORA_BENCHMARK_FOUND, and TESSORA_BENCHMARK_MISSING to why not.
if(WIN32)
  set(TESSORA_BENCHMARK_SOURCE_DIR "${CMAKE_SOURCE_DIR}/build/third_party/benchmark-src" CACHE PATH
    "Google Benchmark sources for the MinGW build (tools/fetch-benchmark-sources.sh puts them there)")
  if(EXISTS "${TESSORA_BENCHMARK_SOURCE_DIR}/CMakeLists.txt")
    set(TESSORA_BENCHMARK_FOUND ON)
  else()
    set(TESSORA_BENCHMARK_FOUND OFF)
    set(TESSORA_BENCHMARK_MISSING
      "no Google Benchmark sources in ${TESSORA_BENCHMARK_SOURCE_DIR} (tools/install-dependencies.sh fetches them)")
  endif()
else()
  find_package(benchmark CONFIG QUIET)
  if(benchmark_FOUND)
    set(TESSORA_BENCHMARK_FOUND ON)
  else()
    set(TESSORA_BENCHMARK_FOUND OFF)
    set(TESSORA_BENCHMARK_MISSING "Google Benchmark not found (Debian: libbenchmark-dev)")
  endif()
endif()
