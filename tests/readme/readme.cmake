# The code blocks of README.md, extracted when the test runs (so that the
# README cannot say what the code does not do) and run against this build:
# Python, C and C# in the Linux build, AutoHotkey under Wine in the 64-bit
# Windows build (the only DLL the interpreter here can load), and the
# extractor's own tests with faults planted in copies of the README.
# tests/readme/readme_snippets.py tells the markers and the expected-value rule.
set(tessora_readme_dir ${CMAKE_CURRENT_LIST_DIR})
set(tessora_readme_scratch ${CMAKE_CURRENT_BINARY_DIR}/readme)
find_program(TESSORA_PYTHON3 NAMES python3 HINTS /usr/bin)

function(tessora_readme_skipped name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "Skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
endfunction()

if(NOT WIN32)
  find_program(TESSORA_MCS NAMES mcs)
  find_program(TESSORA_MONO NAMES mono)
  # A sanitized library loads only into programs built with its runtime.
  if(TESSORA_SANITIZE)
    set(tessora_readme_skip "the library is built with TESSORA_SANITIZE")
  elseif(NOT TESSORA_PYTHON3)
    set(tessora_readme_skip "python3 not found")
  else()
    set(tessora_readme_skip "")
  endif()
  set(tessora_readme_csharp_skip "${tessora_readme_skip}")
  if(NOT tessora_readme_skip AND (NOT TESSORA_MCS OR NOT TESSORA_MONO))
    set(tessora_readme_csharp_skip "mcs or mono not found (apt-get install mono-mcs mono-runtime)")
  endif()

  set(readme ${PROJECT_SOURCE_DIR}/README.md)
  set(python ${TESSORA_PYTHON3} -B)
  # name, the reason it is skipped ("" to run it), its command
  function(tessora_readme_test name skip)
    if(skip)
      tessora_readme_skipped(${name} "${skip}")
    else()
      add_test(NAME ${name} COMMAND ${ARGN} WORKING_DIRECTORY ${tessora_readme_dir})
      set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
  endfunction()
  tessora_readme_test(tessora_readme_python "${tessora_readme_skip}"
    ${python} run_python.py ${readme} ${PROJECT_SOURCE_DIR}/hosts $<TARGET_FILE:tessora>
    ${tessora_readme_scratch}/python)
  tessora_readme_test(tessora_readme_c "${tessora_readme_skip}"
    ${python} run_c.py ${readme} ${CMAKE_C_COMPILER} ${PROJECT_SOURCE_DIR}/interface $<TARGET_FILE_DIR:tessora>
    ${tessora_readme_scratch}/c)
  tessora_readme_test(tessora_readme_csharp "${tessora_readme_csharp_skip}"
    ${python} run_csharp.py ${readme} ${TESSORA_MCS} ${TESSORA_MONO} ${PROJECT_SOURCE_DIR}/hosts/Tessora.cs
    $<TARGET_FILE_DIR:tessora> ${tessora_readme_scratch}/csharp)
  # It plants faults for the C# runner too.
  tessora_readme_test(tessora_readme_extractor "${tessora_readme_csharp_skip}"
    ${python} -m unittest -v test_readme_snippets)
  if(NOT tessora_readme_csharp_skip)
    set_tests_properties(tessora_readme_extractor PROPERTIES ENVIRONMENT
      "TESSORA_LIBRARY=$<TARGET_FILE:tessora>;TESSORA_CC=${CMAKE_C_COMPILER};TESSORA_MCS=${TESSORA_MCS};TESSORA_MONO=${TESSORA_MONO};PYTHONDONTWRITEBYTECODE=1")
  endif()
endif()

if(TESSORA_WINDOWS_X64)
  if(NOT DEFINED TESSORA_PYTHON_PACKAGES)
    set(TESSORA_PYTHON_PACKAGES ${PROJECT_SOURCE_DIR}/build/python-packages CACHE PATH
      "Folder of the pinned PyPI packages tools/install-python-packages.sh installs")
  endif()
  if(NOT TESSORA_PYTHON3)
    tessora_readme_skipped(tessora_readme_autohotkey "python3 not found")
  else()
    # run_autohotkey.py reports a missing interpreter, Wine or xvfb-run as
    # skipped; alone for the same reason as tessora_hosts_autohotkey (a Wine
    # session started without a display leaves the interpreter none).
    add_test(NAME tessora_readme_autohotkey
      COMMAND ${TESSORA_PYTHON3} -B ${tessora_readme_dir}/run_autohotkey.py ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR} ${TESSORA_PYTHON_PACKAGES}/Scripts/AutoHotkeyV2.exe
              $<TARGET_FILE_DIR:tessora> ${tessora_readme_scratch}/autohotkey)
    set_tests_properties(tessora_readme_autohotkey PROPERTIES
      SKIP_REGULAR_EXPRESSION "Skipped: "
      RUN_SERIAL TRUE
      TIMEOUT 600)
  endif()
endif()
