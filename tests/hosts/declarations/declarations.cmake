# How every module in hosts/ declares the library's functions, read rather
# than run (VBA, AutoHotkey and PowerShell cannot run here): the four export
# names spelt exactly, all four named, no result declared as a string, both
# VBA branches, the decoded-length rule of the VBA and AutoHotkey modules.
# A second test plants faults in copies of the modules and expects the check
# to report each one.
#
# Both run the build machine's python3 in every build, the Windows ones
# included: CMake puts the cross-compiling emulator (Wine) only in front of
# commands that are targets of the build, and python3 is none.
find_program(TESSORA_PYTHON3 NAMES python3 HINTS /usr/bin)
set(TESSORA_DECLARATIONS_DIR ${CMAKE_CURRENT_LIST_DIR})

if(TESSORA_PYTHON3)
  add_test(NAME tessora_hosts_declarations
    COMMAND ${TESSORA_PYTHON3} ${TESSORA_DECLARATIONS_DIR}/check_declarations.py ${PROJECT_SOURCE_DIR}/hosts)
  add_test(NAME tessora_hosts_declarations_faults
    COMMAND ${TESSORA_PYTHON3} ${TESSORA_DECLARATIONS_DIR}/test_check_declarations.py ${PROJECT_SOURCE_DIR}/hosts)
  # Faults planted in comment-based help, for the PowerShell help check.
  add_test(NAME tessora_hosts_powershell_help_faults
    COMMAND ${TESSORA_PYTHON3} ${TESSORA_DECLARATIONS_DIR}/test_powershell_help.py ${PROJECT_SOURCE_DIR}/hosts)
  # No __pycache__ in the source tree.
  set_tests_properties(tessora_hosts_declarations tessora_hosts_declarations_faults
    tessora_hosts_powershell_help_faults PROPERTIES ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
else()
  foreach(test tessora_hosts_declarations tessora_hosts_declarations_faults tessora_hosts_powershell_help_faults)
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E echo "Skipped: python3 is not installed")
    set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
  endforeach()
endif()
