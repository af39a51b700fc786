# Builds tessora_release_zip and checks the archive: a zip file holding
# exactly NAMES at its top level, each byte for byte the file of SOURCES at
# the same position.
#
# cmake -DBUILD=dir -DZIP=file -DNAMES=a;b -DSOURCES=a;b -DWORK=dir -P check_release_zip.cmake

execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target tessora_release_zip
  OUTPUT_VARIABLE build_output ERROR_VARIABLE build_output
  RESULT_VARIABLE build_status)
if(NOT build_status EQUAL 0)
  message(FATAL_ERROR "building tessora_release_zip failed:\n${build_output}")
endif()
if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "tessora_release_zip made no ${ZIP}")
endif()

file(READ ${ZIP} signature LIMIT 4 HEX)
if(NOT signature STREQUAL "504b0304")
  message(FATAL_ERROR "${ZIP} is not a zip archive (it starts with ${signature})")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE list_status)
if(NOT list_status EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" entries "${listing}")
set(expected_entries ${NAMES})
list(SORT entries)
list(SORT expected_entries)
if(NOT entries STREQUAL expected_entries)
  message(FATAL_ERROR "${ZIP} holds\n  ${entries}\nnot\n  ${expected_entries}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE extract_status)
if(NOT extract_status EQUAL 0)
  message(FATAL_ERROR "cannot extract ${ZIP}")
endif()

list(LENGTH NAMES count)
list(LENGTH SOURCES source_count)
if(NOT count EQUAL source_count)
  message(FATAL_ERROR "${count} names but ${source_count} sources")
endif()
math(EXPR last "${count} - 1")
set(problems "")
foreach(index RANGE ${last})
  list(GET NAMES ${index} name)
  list(GET SOURCES ${index} source)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${source}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND problems "\n  ${name} is not a copy of ${source}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${ZIP}:${problems}")
endif()
message(STATUS "${ZIP}: ${count} files as expected: ${NAMES}")
