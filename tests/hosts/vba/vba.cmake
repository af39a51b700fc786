# hosts/Tessora.bas parsed by the antlr4-vba grammar once for each host it is
# compiled for (VBA7 64-bit, VBA7 32-bit, VB6), and a test that plants faults
# in copies of it and expects each one caught.
#
# Only in the native g++ build without sanitizers: the module's text is the
# same for every build (tools/test.sh also builds with clang and twice with
# sanitizers), and each parse takes the grammar some ten seconds.
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT TESSORA_SANITIZE)
  find_program(TESSORA_PYTHON3 NAMES python3 HINTS /usr/bin)
  if(NOT DEFINED TESSORA_PYTHON_PACKAGES)
    set(TESSORA_PYTHON_PACKAGES ${PROJECT_SOURCE_DIR}/build/python-packages CACHE PATH
      "Folder of the pinned PyPI packages tools/install-python-packages.sh installs")
  endif()
  set(TESSORA_VBA_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

  if(NOT TESSORA_PYTHON3)
    set(TESSORA_VBA_SKIPPED "python3 is not installed")
  elseif(NOT EXISTS ${TESSORA_PYTHON_PACKAGES}/antlr4_vba/vbaParser.py OR
         NOT EXISTS ${TESSORA_PYTHON_PACKAGES}/antlr4/__init__.py)
    set(TESSORA_VBA_SKIPPED "antlr4-vba or antlr4-python3-runtime is not in ${TESSORA_PYTHON_PACKAGES} (tools/install-python-packages.sh)")
  else()
    set(TESSORA_VBA_SKIPPED "")
  endif()

  set(tests tessora_hosts_vba_parse tessora_hosts_vba_parse_faults)
  if(TESSORA_VBA_SKIPPED)
    foreach(test ${tests})
      add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E echo "Skipped: ${TESSORA_VBA_SKIPPED}")
      set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
    endforeach()
    message(STATUS "tessora_hosts_vba_* skipped: ${TESSORA_VBA_SKIPPED}")
  else()
    add_test(NAME tessora_hosts_vba_parse
      COMMAND ${TESSORA_PYTHON3} ${TESSORA_VBA_TEST_DIR}/parse_vba.py ${PROJECT_SOURCE_DIR}/hosts/Tessora.bas)
    add_test(NAME tessora_hosts_vba_parse_faults
      COMMAND ${TESSORA_PYTHON3} ${TESSORA_VBA_TEST_DIR}/test_parse_vba.py ${PROJECT_SOURCE_DIR}/hosts/Tessora.bas)
    # No __pycache__ in the source tree or the packages folder.
    set_tests_properties(${tests} PROPERTIES
      ENVIRONMENT "PYTHONPATH=${TESSORA_PYTHON_PACKAGES};PYTHONDONTWRITEBYTECODE=1"
      TIMEOUT 600)
  endif()
endif()
