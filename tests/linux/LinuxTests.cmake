# Linux-only tests: fault injection through the interposed C heap, and the
# check of the shared library's dynamic symbol table.

# ThreadSanitizer's runtime allocates while it starts, before it can trace a
# function entry, and every allocation passes through the heap wrappers: they
# must carry none of its instrumentation. The allocations themselves are
# still its own (see heap_interposer.cpp).
if(TESSORA_SANITIZE MATCHES "thread")
  set_source_files_properties(linux/heap_interposer.cpp fault_injection/allocation_counter.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=thread)
endif()

tessora_add_test(tessora_oom_tests
  SOURCES fault_injection/entry_point_oom_test.cpp support/shipped_library.cpp
          linux/heap_interposer.cpp fault_injection/allocation_counter.cpp linux/catch_out_of_memory.cpp
  LIBRARIES ${CMAKE_DL_LIBS})
add_dependencies(tessora_oom_tests tessora)
target_compile_definitions(tessora_oom_tests PRIVATE TESSORA_LIBRARY_PATH="$<TARGET_FILE:tessora>")

tessora_add_test(tessora_codec_oom_tests
  SOURCES linux/codec_oom_test.cpp linux/heap_interposer.cpp fault_injection/allocation_counter.cpp
  LIBRARIES tessora_internal
  EVERY_KERNEL_SET)

# This program's madvise stands in for the C library's, as its malloc does in
# the tests above.
tessora_add_test(tessora_huge_page_tests
  SOURCES linux/huge_page_advice_test.cpp
  LIBRARIES tessora_internal)

# The kernel's account of the advice in /proc/self/smaps, in programs of
# their own, since the one above stands in for madvise.
tessora_add_test(tessora_huge_page_trace_tests
  SOURCES linux/huge_page_trace_test.cpp linux/advised_mappings.cpp
  LIBRARIES tessora_internal)
tessora_add_test(tessora_huge_page_block_tests
  SOURCES linux/huge_page_block_test.cpp linux/advised_mappings.cpp)

# The block test once more, built against a planted fault: a released block
# gives its memory back but stays mapped, its advice with it. The test must
# report the advice that outlived the block. It takes OwnedArray from the
# headers alone, so the planted copy reaches nothing but this program.
set(TESSORA_RELEASE_LINE "(void)munmap(storage, mappedBytes);")
file(READ ${PROJECT_SOURCE_DIR}/common/block_storage.h TESSORA_BLOCK_STORAGE)
string(FIND "${TESSORA_BLOCK_STORAGE}" "${TESSORA_RELEASE_LINE}" TESSORA_RELEASE_AT)
if(TESSORA_RELEASE_AT EQUAL -1)
  message(FATAL_ERROR "common/block_storage.h no longer holds '${TESSORA_RELEASE_LINE}': the planted fault does not apply")
endif()
string(REPLACE "${TESSORA_RELEASE_LINE}" "(void)madvise(storage, mappedBytes, MADV_DONTNEED);"
  TESSORA_BLOCK_STORAGE "${TESSORA_BLOCK_STORAGE}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/planted_advice_fault/common/block_storage.h "${TESSORA_BLOCK_STORAGE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/common/block_storage.h)
add_executable(tessora_huge_page_block_planted_fault linux/huge_page_block_test.cpp linux/advised_mappings.cpp)
target_include_directories(tessora_huge_page_block_planted_fault BEFORE PRIVATE
  ${CMAKE_CURRENT_BINARY_DIR}/planted_advice_fault)
target_include_directories(tessora_huge_page_block_planted_fault PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(tessora_huge_page_block_planted_fault PRIVATE GTest::gtest GTest::gtest_main tessora_warnings)
add_test(NAME tessora_huge_page_block_planted_fault COMMAND tessora_huge_page_block_planted_fault)
set_tests_properties(tessora_huge_page_block_planted_fault PROPERTIES
  PASS_REGULAR_EXPRESSION "outlived the block"
  SKIP_REGULAR_EXPRESSION "takes no huge-page advice")

find_program(TESSORA_NM NAMES nm REQUIRED)
find_program(TESSORA_READELF NAMES readelf REQUIRED)
add_test(NAME tessora_so_exports
  COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/linux/check_so_exports.sh
          $<TARGET_FILE:tessora> ${TESSORA_NM} ${TESSORA_READELF})

# Full RELRO, a stack that is not executable, no W+X segment
# (cmake/Hardening.cmake); the packages' stripped copies get the same check
# (package/check_installed_package.sh).
add_test(NAME tessora_so_hardening
  COMMAND ${TESSORA_BASH} ${PROJECT_SOURCE_DIR}/tests/package/check_hardening.sh linux
          $<TARGET_FILE:tessora> ${TESSORA_READELF})

# --- Load and unload cycles, under valgrind ----------------------------------
# Natively the cycles check results and that each unload really unmaps the
# library; under memcheck, any memory error, and any block that an unload
# leaves behind (lost once the library's data is unmapped), fails the test.
tessora_add_test(tessora_lifecycle_tests
  SOURCES lifecycle/load_unload_cycles_test.cpp support/shipped_library.cpp
  LIBRARIES ${CMAKE_DL_LIBS})
add_dependencies(tessora_lifecycle_tests tessora)
target_compile_definitions(tessora_lifecycle_tests PRIVATE
  TESSORA_LIBRARY_PATH="$<TARGET_FILE:tessora>" TESSORA_LOAD_CYCLES=1000)

find_program(TESSORA_VALGRIND NAMES valgrind)
if(TESSORA_VALGRIND AND NOT TESSORA_SANITIZE)
  add_test(NAME tessora_lifecycle_tests_under_valgrind
    COMMAND ${TESSORA_VALGRIND} --tool=memcheck --error-exitcode=1
            --leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
            $<TARGET_FILE:tessora_lifecycle_tests>)
else()
  if(TESSORA_SANITIZE)
    set(TESSORA_VALGRIND_MISSING "valgrind cannot run a program built with -fsanitize=${TESSORA_SANITIZE}")
  else()
    set(TESSORA_VALGRIND_MISSING "valgrind is not installed (tools/install-dependencies.sh installs it)")
  endif()
  add_test(NAME tessora_lifecycle_tests_under_valgrind
    COMMAND ${CMAKE_COMMAND} -E echo "Skipped: ${TESSORA_VALGRIND_MISSING}")
  set_tests_properties(tessora_lifecycle_tests_under_valgrind PROPERTIES
    SKIP_REGULAR_EXPRESSION "Skipped: ")
endif()

# --- The installed package ----------------------------------------------------
# A consumer built without the sanitizers cannot link a sanitized library.
find_program(TESSORA_PKG_CONFIG NAMES pkg-config pkgconf)
if(TESSORA_SANITIZE)
  set(TESSORA_PACKAGE_TEST_MISSING "the package is not tested with -fsanitize=${TESSORA_SANITIZE}")
elseif(NOT TESSORA_PKG_CONFIG)
  set(TESSORA_PACKAGE_TEST_MISSING "pkg-config is not installed (tools/install-dependencies.sh installs it)")
endif()
if(TESSORA_PACKAGE_TEST_MISSING)
  add_test(NAME tessora_package_install
    COMMAND ${CMAKE_COMMAND} -E echo "Skipped: ${TESSORA_PACKAGE_TEST_MISSING}")
  set_tests_properties(tessora_package_install PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
else()
  add_test(NAME tessora_package_install
    COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/package/check_installed_package.sh
            --install ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/package-install ${PROJECT_SOURCE_DIR}
            ${CMAKE_INSTALL_LIBDIR} ${CMAKE_INSTALL_INCLUDEDIR}
            ${CMAKE_COMMAND} ${CMAKE_C_COMPILER} ${TESSORA_PKG_CONFIG} ${PROJECT_VERSION})
endif()

# --- Running out of memory, as each host sees it --------------------------------
# A C host, the Python module and the C# module under mono, each with its
# address space capped before one large call: the process must end by
# SIGABRT with std::bad_alloc. A sanitizer's allocator reports instead of
# failing, and an interpreter cannot load a sanitized library.
find_program(TESSORA_OOM_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
find_program(TESSORA_OOM_MCS NAMES mcs)
find_program(TESSORA_OOM_MONO NAMES mono)
if(TESSORA_SANITIZE OR NOT TESSORA_OOM_PYTHON3)
  add_test(NAME tessora_out_of_memory_hosts
    COMMAND ${CMAKE_COMMAND} -E echo "Skipped: needs python3 and a library built without TESSORA_SANITIZE")
  set_tests_properties(tessora_out_of_memory_hosts PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
else()
  foreach(tool MCS MONO)
    set(tessora_oom_${tool} ${TESSORA_OOM_${tool}})
    if(NOT tessora_oom_${tool})
      set(tessora_oom_${tool} -)
    endif()
  endforeach()
  add_test(NAME tessora_out_of_memory_hosts
    COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/linux/out_of_memory/run.sh
            ${CMAKE_CURRENT_BINARY_DIR}/out-of-memory ${CMAKE_C_COMPILER} ${PROJECT_SOURCE_DIR}/interface
            $<TARGET_FILE:tessora> ${TESSORA_OOM_PYTHON3} ${PROJECT_SOURCE_DIR}/hosts
            ${tessora_oom_MCS} ${tessora_oom_MONO})
endif()

# The printer of the README's benchmark tables, on made-up runs with known
# medians, spreads and ratios.
add_test(NAME tessora_bench_readme_tables
  COMMAND ${TESSORA_OOM_PYTHON3} -B ${PROJECT_SOURCE_DIR}/bench/test_readme_tables.py)
set_tests_properties(tessora_bench_readme_tables PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
