# Linux-only tests: fault injection through the interposed C heap, and the
# check of the shared library's dynamic symbol table.

tessora_add_test(tessora_oom_tests
  SOURCES fault_injection/entry_point_oom_test.cpp support/shipped_library.cpp
          linux/heap_interposer.cpp fault_injection/allocation_counter.cpp linux/catch_out_of_memory.cpp
  LIBRARIES ${CMAKE_DL_LIBS})
add_dependencies(tessora_oom_tests tessora)
target_compile_definitions(tessora_oom_tests PRIVATE TESSORA_LIBRARY_PATH="$<TARGET_FILE:tessora>")

tessora_add_test(tessora_codec_oom_tests
  SOURCES linux/codec_oom_test.cpp linux/heap_interposer.cpp fault_injection/allocation_counter.cpp
  LIBRARIES tessora_internal)

find_program(TESSORA_NM NAMES nm REQUIRED)
find_program(TESSORA_READELF NAMES readelf REQUIRED)
add_test(NAME tessora_so_exports
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/linux/check_so_exports.sh
          $<TARGET_FILE:tessora> ${TESSORA_NM} ${TESSORA_READELF})
