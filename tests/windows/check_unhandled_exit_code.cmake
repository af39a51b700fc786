# Runs unhandled_oom_host and checks how the process ends.
#   cmake -DHOST=<unhandled_oom_host.exe> [-DEMULATOR=<wine>] -P check_unhandled_exit_code.cmake
#
# Under Wine a process's exit code reaches the Unix side through exit(), so
# only its low byte survives: a process that ends with STATUS_NO_MEMORY,
# 0xC0000017, exits with status 0x17 = 23 (Wine 8.0). The host's
# --check-child mode sees the whole code from inside Windows.

if(NOT HOST)
  message(FATAL_ERROR "HOST is not set")
endif()

if(EMULATOR)
  # Wine would start winedbg on the unhandled exception, and with a display
  # its crash window waits for someone to close it. Without a debugger the
  # process ends the way Windows ends it, with the exception code as its
  # exit code (23 on the Unix side either way).
  if(DEFINED ENV{WINEDLLOVERRIDES} AND NOT "$ENV{WINEDLLOVERRIDES}" STREQUAL "")
    set(ENV{WINEDLLOVERRIDES} "$ENV{WINEDLLOVERRIDES};winedbg.exe=d")
  else()
    set(ENV{WINEDLLOVERRIDES} "winedbg.exe=d")
  endif()

  execute_process(COMMAND ${EMULATOR} ${HOST} RESULT_VARIABLE status)
  message(STATUS "unhandled_oom_host ended with status ${status}")
  if(NOT status STREQUAL "23")
    message(FATAL_ERROR
      "unhandled_oom_host ended with status ${status}; an unhandled STATUS_NO_MEMORY "
      "ends a Wine process with 23 (0xC0000017 & 0xFF)")
  endif()
endif()

execute_process(COMMAND ${EMULATOR} ${HOST} --check-child RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "unhandled_oom_host --check-child ended with status ${status}")
endif()
