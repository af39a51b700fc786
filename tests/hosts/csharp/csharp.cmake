# The C# host module, hosts/Tessora.cs, compiled with mono's mcs together
# with its tests and run with mono against libtessora.so (Linux only).
#
# -langversion:5 holds the module to the C# that Windows PowerShell 5.1's
# Add-Type compiles. The program lands in a folder of its own, not beside
# libtessora.so, where mono would find the library without LD_LIBRARY_PATH.
if(NOT WIN32)
  find_program(TESSORA_MCS NAMES mcs)
  find_program(TESSORA_MONO NAMES mono)

  function(tessora_csharp_host_skipped name reason)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
    message(STATUS "${name} skipped: ${reason}")
  endfunction()

  set(tessora_csharp_tests tessora_host_csharp tessora_host_csharp_not_found tessora_host_csharp_load
    tessora_host_csharp_large tessora_host_csharp_faults)
  # A sanitized library can only be loaded by a program built with the same
  # sanitizer runtime, which mono is not.
  if(TESSORA_SANITIZE)
    set(tessora_csharp_skip "the library is built with TESSORA_SANITIZE")
  elseif(NOT TESSORA_MCS OR NOT TESSORA_MONO)
    set(tessora_csharp_skip "mcs or mono not found (apt-get install mono-mcs mono-runtime)")
  endif()

  if(DEFINED tessora_csharp_skip)
    foreach(test IN LISTS tessora_csharp_tests)
      tessora_csharp_host_skipped(${test} "${tessora_csharp_skip}")
    endforeach()
  else()
    set(tessora_csharp_dir ${CMAKE_CURRENT_BINARY_DIR}/hosts/csharp)
    set(tessora_csharp_exe ${tessora_csharp_dir}/TessoraHostTests.exe)
    set(tessora_csharp_sources
      ${PROJECT_SOURCE_DIR}/hosts/Tessora.cs
      ${CMAKE_CURRENT_LIST_DIR}/TessoraHostTests.cs
      ${CMAKE_CURRENT_LIST_DIR}/TessoraTextFormTests.cs)
    # tessora_csharp_program(NAME WHAT [SOURCE]): NAME.exe from hosts/Tessora.cs
    # and the suite's sources, with SOURCE and its class NAME as the entry
    # point when given, compiled by mcs as C# 5 (what Windows PowerShell 5.1
    # compiles).
    function(tessora_csharp_program name what)
      set(sources ${tessora_csharp_sources} ${ARGN})
      set(entry_point)
      if(ARGN)
        set(entry_point -main:${name})
      endif()
      add_custom_command(
        OUTPUT ${tessora_csharp_dir}/${name}.exe
        COMMAND ${CMAKE_COMMAND} -E make_directory ${tessora_csharp_dir} ${tessora_csharp_dir}/no-library
        COMMAND ${TESSORA_MCS} -nologo -warnaserror+ -langversion:5 ${entry_point}
                -out:${tessora_csharp_dir}/${name}.exe ${sources}
        DEPENDS ${sources}
        COMMENT "Compiling hosts/Tessora.cs and its ${what} with mcs")
    endfunction()
    tessora_csharp_program(TessoraHostTests tests)
    # The large results, a program of their own, sharing the tests' checks
    # and bit model.
    set(tessora_csharp_large_exe ${tessora_csharp_dir}/TessoraLargeResultTests.exe)
    tessora_csharp_program(TessoraLargeResultTests "large-result tests"
      ${CMAKE_CURRENT_LIST_DIR}/TessoraLargeResultTests.cs)
    # Load(folder), a program of its own: a process loads the library once.
    set(tessora_csharp_load_exe ${tessora_csharp_dir}/TessoraLoadTests.exe)
    tessora_csharp_program(TessoraLoadTests "Load tests" ${CMAKE_CURRENT_LIST_DIR}/TessoraLoadTests.cs)
    add_custom_target(tessora_csharp_host_tests ALL
      DEPENDS ${tessora_csharp_exe} ${tessora_csharp_large_exe} ${tessora_csharp_load_exe} tessora)

    add_test(NAME tessora_host_csharp
      COMMAND ${TESSORA_MONO} ${tessora_csharp_exe} $<TARGET_FILE_DIR:tessora>)
    # The timeout only ends a hang: a result buffer rewritten under a
    # reader can leave mono stuck in its crash handler.
    set_tests_properties(tessora_host_csharp PROPERTIES
      ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:tessora>"
      TIMEOUT 300)

    # The same program with the library off the loader's path and Load given
    # a folder without it: Load must throw and say how to make it found.
    add_test(NAME tessora_host_csharp_not_found
      COMMAND ${TESSORA_MONO} ${tessora_csharp_exe} --expect-not-found ${tessora_csharp_dir}/no-library)
    set_tests_properties(tessora_host_csharp_not_found PROPERTIES
      ENVIRONMENT "LD_LIBRARY_PATH="
      SKIP_REGULAR_EXPRESSION "skipped: "
      TIMEOUT 300)

    # Load given a folder holding a copy of the library, and nothing on the
    # loader's path: the calls must reach that copy.
    add_test(NAME tessora_host_csharp_load
      COMMAND ${TESSORA_MONO} ${tessora_csharp_load_exe} $<TARGET_FILE_DIR:tessora> ${tessora_csharp_dir}/load)
    set_tests_properties(tessora_host_csharp_load PROPERTIES
      ENVIRONMENT "LD_LIBRARY_PATH="
      TIMEOUT 300)

    # Faults planted one at a time in copies of the module, each compiled
    # with the tests and run: the tests must fail on every one.
    add_test(NAME tessora_host_csharp_faults
      COMMAND ${TESSORA_BASH} ${CMAKE_CURRENT_LIST_DIR}/plant_faults.sh ${PROJECT_SOURCE_DIR}
              ${TESSORA_MCS} ${TESSORA_MONO} $<TARGET_FILE_DIR:tessora> ${tessora_csharp_dir}/faults)
    set_tests_properties(tessora_host_csharp_faults PROPERTIES TIMEOUT 300)

    # Texts of 2^30 characters and more: about 6 GB at once (the program
    # skips itself with less free), so never beside other tests; the timeout
    # is for a loaded machine, where the run takes a minute or more.
    add_test(NAME tessora_host_csharp_large COMMAND ${TESSORA_MONO} ${tessora_csharp_large_exe})
    set_tests_properties(tessora_host_csharp_large PROPERTIES
      ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:tessora>"
      SKIP_REGULAR_EXPRESSION "skipped: "
      RUN_SERIAL TRUE
      TIMEOUT 1200)
  endif()
endif()
