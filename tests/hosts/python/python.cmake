# The suite of hosts/tessora.py, run by Debian's python3 against the
# libtessora.so of this build: one test per file of the suite.
if(NOT WIN32)
  # The same interpreter examples/ uses, ahead of a pyenv shim or virtualenv
  # on PATH; tests/ is configured before examples/, so it may not be cached yet.
  find_program(TESSORA_PYTHON3 NAMES python3 HINTS /usr/bin)

  # A sanitized library can only be loaded by a program built with the same
  # sanitizer runtime, which the interpreter is not.
  if(TESSORA_SANITIZE)
    set(TESSORA_PYTHON_HOST_SKIPPED "the library is built with TESSORA_SANITIZE")
  elseif(NOT TESSORA_PYTHON3)
    set(TESSORA_PYTHON_HOST_SKIPPED "python3 not found")
  else()
    set(TESSORA_PYTHON_HOST_SKIPPED "")
  endif()

  foreach(suite codecs zero_bytes everyday_forms reentry threads loading type_hints command_line)
    set(name tessora_host_python_${suite})
    if(TESSORA_PYTHON_HOST_SKIPPED)
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${TESSORA_PYTHON_HOST_SKIPPED}")
      set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
    else()
      # -B and PYTHONDONTWRITEBYTECODE: the suite imports hosts/tessora.py
      # from the source tree, and a __pycache__ there would ship with it.
      add_test(NAME ${name}
        COMMAND ${TESSORA_PYTHON3} -B -m unittest -v test_${suite}
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
      set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "TESSORA_LIBRARY=$<TARGET_FILE:tessora>;PYTHONDONTWRITEBYTECODE=1")
    endif()
  endforeach()
  if(TESSORA_PYTHON_HOST_SKIPPED)
    message(STATUS "tessora_host_python_* skipped: ${TESSORA_PYTHON_HOST_SKIPPED}")
  endif()
endif()
