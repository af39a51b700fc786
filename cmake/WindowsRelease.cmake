# tessora_release_zip: Tessora-<version>-win32.zip or -win64.zip in the build,, what a
# Windows user downloads. The files lie at the top of the archive.
set(TESSORA_RELEASE_ZIP ${CMAKE_BINARY_DIR}/Tessora-${PROJECT_VERSION}-${TESSORA_WINDOWS_ARCHIVE_SUFFIX}.zip)
set(TESSORA_RELEASE_STAGE ${CMAKE_BINARY_DIR}/release-stage)

# Each entry's source, in the archive's order; the Windows tests compare the
# archive against this list.
set(TESSORA_RELEASE_SOURCES
  $<TARGET_FILE:tessora>
  ${CMAKE_SOURCE_DIR}/interface/tessora.h
  ${CMAKE_SOURCE_DIR}/interface/tessora.def
  ${TESSORA_IMPORT_LIBRARY}
  ${TESSORA_MSVC_IMPORT_LIBRARY}
  ${CMAKE_SOURCE_DIR}/README.md
  ${CMAKE_SOURCE_DIR}/LICENSE)
set(TESSORA_RELEASE_NAMES Tessora.dll tessora.h tessora.def libTessora.dll.a)
if(TESSORA_MSVC_IMPORT_LIBRARY)
  list(APPEND TESSORA_RELEASE_NAMES Tessora.lib)
else()
  message(STATUS "The release zip leaves out Tessora.lib")
endif()
list(APPEND TESSORA_RELEASE_NAMES README.md LICENSE)

# Staged afresh each time, so nothing left from an older release gets in.
add_custom_command(
  OUTPUT ${TESSORA_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESSORA_RELEASE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSORA_RELEASE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${TESSORA_RELEASE_SOURCES} ${TESSORA_RELEASE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TESSORA_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${TESSORA_RELEASE_STAGE}
          ${CMAKE_COMMAND} -E tar cf ${TESSORA_RELEASE_ZIP} --format=zip ${TESSORA_RELEASE_NAMES}
  DEPENDS tessora ${TESSORA_RELEASE_SOURCES}
  COMMENT "Release archive ${TESSORA_RELEASE_ZIP}"
  VERBATIM)
add_custom_target(tessora_release_zip DEPENDS ${TESSORA_RELEASE_ZIP})
