# Windows-only tests: fault injection through the C heap imports of
# Tessora.dll, the same tests again with the toolchain's libgcc DLL loaded
# before Tessora.dll, the check of the export table and the import library,
# and how an unhandled out-of-memory exception ends a host.

find_program(TESSORA_OBJDUMP NAMES ${TESSORA_MINGW_TRIPLET}-objdump REQUIRED)
find_program(TESSORA_NM NAMES ${TESSORA_MINGW_TRIPLET}-nm REQUIRED)
# LLVM's readers of the export, import and import library tables, for the
# checks of the DLL and of its import libraries below (the package llvm-14).
# A missing one fails those checks with its name instead of passing them.
find_program(TESSORA_LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj)
find_program(TESSORA_LLVM_OBJDUMP NAMES llvm-objdump-14 llvm-objdump)
find_program(TESSORA_LLVM_NM NAMES llvm-nm-14 llvm-nm)
foreach(tool TESSORA_LLVM_READOBJ TESSORA_LLVM_OBJDUMP TESSORA_LLVM_NM)
  if(NOT ${tool})
    message(WARNING "${tool} not found: tessora_dll_exports and the import library checks will fail "
                    "(tools/install-dependencies.sh installs llvm-14)")
  endif()
endforeach()

# --- The toolchain's libgcc DLL beside the test programs ----------------------
# libgcc_s_dw2-1.dll for 32-bit (DWARF-2 unwinding), libgcc_s_seh-1.dll for
# x64 (SEH unwinding). Nothing we build needs it (all of it links libgcc statically), but a host
# may have it loaded already; the *_with_libgcc_loaded tests load it first
# through TESSORA_TEST_PRELOAD. It comes from the compiler in use, together
# with the toolchain DLLs that it imports itself (libwinpthread-1.dll with
# the posix thread model).
function(tessora_toolchain_dll name result)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
    OUTPUT_VARIABLE path
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The compiler echoes the bare name when it has no such file.
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    set(${result} "${path}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

if(TESSORA_WINDOWS_X64)
  set(TESSORA_LIBGCC_DLL_NAME libgcc_s_seh-1.dll)
else()
  set(TESSORA_LIBGCC_DLL_NAME libgcc_s_dw2-1.dll)
endif()
tessora_toolchain_dll(${TESSORA_LIBGCC_DLL_NAME} TESSORA_LIBGCC_DLL)
if(NOT TESSORA_LIBGCC_DLL)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not ship ${TESSORA_LIBGCC_DLL_NAME}")
endif()
set(TESSORA_PRELOAD_DLLS ${TESSORA_LIBGCC_DLL})
execute_process(
  COMMAND ${TESSORA_OBJDUMP} -p ${TESSORA_LIBGCC_DLL}
  OUTPUT_VARIABLE TESSORA_LIBGCC_HEADERS
  RESULT_VARIABLE TESSORA_LIBGCC_HEADERS_STATUS)
if(NOT TESSORA_LIBGCC_HEADERS_STATUS EQUAL 0)
  message(FATAL_ERROR "${TESSORA_OBJDUMP} cannot read ${TESSORA_LIBGCC_DLL}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" TESSORA_LIBGCC_IMPORTS "${TESSORA_LIBGCC_HEADERS}")
foreach(import IN LISTS TESSORA_LIBGCC_IMPORTS)
  string(REPLACE "DLL Name: " "" import "${import}")
  string(STRIP "${import}" import)
  # System DLLs (KERNEL32.dll, msvcrt.dll) are not the compiler's to ship.
  tessora_toolchain_dll(${import} dependency)
  if(dependency)
    list(APPEND TESSORA_PRELOAD_DLLS ${dependency})
  endif()
endforeach()

set(TESSORA_PRELOAD_DLL_COPIES)
foreach(dll IN LISTS TESSORA_PRELOAD_DLLS)
  get_filename_component(name ${dll} NAME)
  set(copy ${CMAKE_BINARY_DIR}/bin/${name})
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${copy}
    DEPENDS ${dll}
    COMMENT "Copying ${name} beside the test programs")
  list(APPEND TESSORA_PRELOAD_DLL_COPIES ${copy})
endforeach()
add_custom_target(tessora_libgcc_dll ALL DEPENDS ${TESSORA_PRELOAD_DLL_COPIES})

# --- Fault injection ----------------------------------------------------------

tessora_add_test(tessora_oom_tests
  SOURCES fault_injection/entry_point_oom_test.cpp support/shipped_library.cpp
          windows/iat_heap_hooks.cpp fault_injection/allocation_counter.cpp windows/catch_structured_exception.cpp
          windows/preload.cpp)
add_dependencies(tessora_oom_tests tessora tessora_libgcc_dll)

add_test(NAME tessora_oom_tests_with_libgcc_loaded COMMAND tessora_oom_tests)
set_tests_properties(tessora_oom_tests_with_libgcc_loaded PROPERTIES
  ENVIRONMENT TESSORA_TEST_PRELOAD=${TESSORA_LIBGCC_DLL_NAME})

# --- Loader tests with libgcc loaded ------------------------------------------

target_sources(tessora_loader_tests PRIVATE windows/preload.cpp)
add_dependencies(tessora_loader_tests tessora_libgcc_dll)
add_test(NAME tessora_loader_tests_with_libgcc_loaded COMMAND tessora_loader_tests)
set_tests_properties(tessora_loader_tests_with_libgcc_loaded PROPERTIES
  ENVIRONMENT TESSORA_TEST_PRELOAD=${TESSORA_LIBGCC_DLL_NAME})

# --- Export table, calling convention, imports, import library --------------

add_test(NAME tessora_dll_exports
  COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_dll_exports.sh
          $<TARGET_FILE:tessora> ${TESSORA_IMPORT_LIBRARY}
          ${TESSORA_LLVM_READOBJ} ${TESSORA_LLVM_OBJDUMP} ${TESSORA_LLVM_NM}
          $<IF:$<BOOL:${TESSORA_WINDOWS_X64}>,x86-64,i386>)

# --- An out-of-memory exception that nobody handles ---------------------------

# No GoogleTest: the process is meant to end inside the call.
add_executable(tessora_unhandled_oom_host
  windows/unhandled_oom_host.cpp windows/iat_heap_hooks.cpp fault_injection/allocation_counter.cpp support/shipped_library.cpp)
target_include_directories(tessora_unhandled_oom_host PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(tessora_unhandled_oom_host PRIVATE tessora_warnings)
target_link_options(tessora_unhandled_oom_host PRIVATE -static)
add_dependencies(tessora_unhandled_oom_host tessora)

add_test(NAME tessora_unhandled_out_of_memory_exit_code
  COMMAND ${CMAKE_COMMAND}
          -DHOST=$<TARGET_FILE:tessora_unhandled_oom_host>
          "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_unhandled_exit_code.cmake)

# --- Load and unload cycles ---------------------------------------------------
# Each cycle loads Tessora.dll afresh, calls all four entry points and frees
# it; the C heap must be the same after the last cycle as after the first.
# With libgcc loaded first, the DLL's unwind tables must come and go with it.

tessora_add_test(tessora_lifecycle_tests
  SOURCES lifecycle/load_unload_cycles_test.cpp support/shipped_library.cpp windows/preload.cpp)
add_dependencies(tessora_lifecycle_tests tessora tessora_libgcc_dll)
target_compile_definitions(tessora_lifecycle_tests PRIVATE TESSORA_LOAD_CYCLES=200)

add_test(NAME tessora_lifecycle_tests_with_libgcc_loaded COMMAND tessora_lifecycle_tests)
set_tests_properties(tessora_lifecycle_tests_with_libgcc_loaded PROPERTIES
  ENVIRONMENT TESSORA_TEST_PRELOAD=${TESSORA_LIBGCC_DLL_NAME})

# --- Huge arguments -----------------------------------------------------------
# 32-bit: a large address aware host, about 2.5 GiB of memory at its peak.
# x64: arguments past 4 GiB where the machine has the memory for them; run
# alone, since its blocks are most of the machine's memory.

if(TESSORA_WINDOWS_X64)
  tessora_add_test(tessora_huge_input_tests
    SOURCES huge/huge_input_x64_test.cpp huge/huge_blocks.cpp support/shipped_library.cpp
            windows/iat_heap_hooks.cpp fault_injection/allocation_counter.cpp windows/catch_structured_exception.cpp)
  set_tests_properties(tessora_huge_input_tests PROPERTIES RUN_SERIAL ON)
else()
  tessora_add_test(tessora_huge_input_tests
    SOURCES huge/huge_input_test.cpp huge/huge_blocks.cpp support/shipped_library.cpp
            windows/iat_heap_hooks.cpp fault_injection/allocation_counter.cpp windows/catch_structured_exception.cpp)
  target_link_options(tessora_huge_input_tests PRIVATE -Wl,--large-address-aware)
endif()
add_dependencies(tessora_huge_input_tests tessora)

# --- Version resource ---------------------------------------------------------
# The version API is the test program's import, never the DLL's. The
# resource is configured from PROJECT_VERSION; the test expects the version
# as the top-level CMakeLists.txt spells it, read here as plain text, so a
# wrong number or name in the resource's template or in its variables fails
# it. The strings it expects are written in the test itself.

file(READ ${PROJECT_SOURCE_DIR}/CMakeLists.txt TESSORA_TOP_LEVEL_LISTS)
if(NOT TESSORA_TOP_LEVEL_LISTS MATCHES "project\\(Tessora VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)[ )]")
  message(FATAL_ERROR "No project(Tessora VERSION x.y.z ...) in ${PROJECT_SOURCE_DIR}/CMakeLists.txt")
endif()
set(TESSORA_WRITTEN_VERSION
  TESSORA_EXPECTED_MAJOR=${CMAKE_MATCH_1}
  TESSORA_EXPECTED_MINOR=${CMAKE_MATCH_2}
  TESSORA_EXPECTED_PATCH=${CMAKE_MATCH_3})
tessora_add_test(tessora_version_info
  SOURCES windows/version_info_test.cpp
  LIBRARIES version)
add_dependencies(tessora_version_info tessora)
target_compile_definitions(tessora_version_info PRIVATE ${TESSORA_WRITTEN_VERSION})

# --- Import library for MSVC (the release zip: package/PackageTests.cmake) ---

if(TESSORA_MSVC_IMPORT_LIBRARY)
  add_test(NAME tessora_package_msvc_import_library
    COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_msvc_import_library.sh
            ${TESSORA_MSVC_IMPORT_LIBRARY} ${TESSORA_NM} ${TESSORA_LLVM_NM} ${TESSORA_LLVM_READOBJ}
            $<IF:$<BOOL:${TESSORA_WINDOWS_X64}>,x86-64,i386>)

  # The package consumer linked through Tessora.lib alone: the archive's
  # symbols resolve and the program loads Tessora.dll by the right names.
  add_executable(tessora_package_msvc_lib_consumer package/consumer/main.c)
  target_include_directories(tessora_package_msvc_lib_consumer PRIVATE ${PROJECT_SOURCE_DIR}/interface)
  target_link_libraries(tessora_package_msvc_lib_consumer PRIVATE ${TESSORA_MSVC_IMPORT_LIBRARY} tessora_warnings)
  add_dependencies(tessora_package_msvc_lib_consumer tessora tessora_msvc_import_library)
  add_test(NAME tessora_package_msvc_lib_consumer COMMAND tessora_package_msvc_lib_consumer)
  set_tests_properties(tessora_package_msvc_lib_consumer PROPERTIES
    PASS_REGULAR_EXPRESSION "consumer: all conversions right")
else()
  add_test(NAME tessora_package_msvc_import_library
    COMMAND ${CMAKE_COMMAND} -E echo "Skipped: llvm-dlltool is not installed, so there is no Tessora.lib")
  set_tests_properties(tessora_package_msvc_import_library PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
endif()

# --- The Wine wrapper that every test above runs through ----------------------

add_test(NAME tessora_wine_run_reruns_only_crashes_of_wine
  COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_wine_run.sh
          ${PROJECT_SOURCE_DIR}/tools/wine-run.sh)

# --- Hardening of the built DLL -----------------------------------------------
# The loader-read mitigations of cmake/Hardening.cmake, from the DLL's own
# headers; the release zip's stripped copy gets the same check
# (package/check_release_zip.sh). The 32-bit check also disassembles the DLL
# to show that its NO_SEH bit is true.

if(TESSORA_LLVM_READOBJ)
  if(TESSORA_WINDOWS_X64)
    set(TESSORA_HARDENING_ARGUMENTS win64 $<TARGET_FILE:tessora> ${TESSORA_LLVM_READOBJ})
  else()
    set(TESSORA_HARDENING_ARGUMENTS win32 $<TARGET_FILE:tessora> ${TESSORA_LLVM_READOBJ} ${TESSORA_OBJDUMP})
  endif()
  add_test(NAME tessora_dll_hardening
    COMMAND ${TESSORA_BASH} ${PROJECT_SOURCE_DIR}/tests/package/check_hardening.sh ${TESSORA_HARDENING_ARGUMENTS})
else()
  add_test(NAME tessora_dll_hardening
    COMMAND ${CMAKE_COMMAND} -E echo "Skipped: llvm-readobj is not installed (tools/install-dependencies.sh installs it)")
  set_tests_properties(tessora_dll_hardening PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
endif()

# --- Randomised runs: kernels against the reference loops, exports against the model
# Neither the fuzzers nor the sanitizer suites run Windows code, so these two
# do, for a bounded time each: TESSORA_RANDOM_SECONDS (45 s by default; the
# programs stop when it is spent, it is no timing check), a seed from the
# clock that each prints, TESSORA_RANDOM_SEED and TESSORA_RANDOM_ITERATION to
# replay a failure (windows/random_run.h). Started first by their cost, so
# that they run beside the shorter tests instead of after them.

tessora_add_test(tessora_random_kernel_tests
  SOURCES windows/random_kernels_test.cpp windows/random_run.cpp support/bit_string_model.cpp
          support/reference_outputs.cpp
  LIBRARIES tessora_internal)

tessora_add_test(tessora_random_entry_point_tests
  SOURCES windows/random_entry_points_test.cpp windows/random_run.cpp support/bit_string_model.cpp
          support/shipped_library.cpp)
add_dependencies(tessora_random_entry_point_tests tessora)

set_tests_properties(tessora_random_kernel_tests tessora_random_entry_point_tests PROPERTIES
  TIMEOUT 300
  COST 1000)
