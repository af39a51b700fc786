# Tessora.dll: four undecorated stdcall exports at fixed ordinals, taken from
# the module definition file, and only system DLLs imported.
set_target_properties(tessora PROPERTIES
  OUTPUT_NAME Tessora
  PREFIX ""
  # The import library that ld writes defines _GetX, which a C caller that
  # declares the functions __stdcall (and so refers to _GetX@4) cannot link
  # against; keep it out of the way and build the real one with dlltool.
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/ld-import-library)
target_sources(tessora PRIVATE ${CMAKE_SOURCE_DIR}/interface/tessora.def)
target_link_options(tessora PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-undefined)

find_program(TESSORA_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
set(TESSORA_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/bin/libTessora.dll.a)
add_custom_command(
  OUTPUT ${TESSORA_IMPORT_LIBRARY}
  COMMAND ${TESSORA_DLLTOOL} -k -D Tessora.dll
          -d ${CMAKE_SOURCE_DIR}/interface/tessora_import.def
          -l ${TESSORA_IMPORT_LIBRARY}
  DEPENDS ${CMAKE_SOURCE_DIR}/interface/tessora_import.def
  COMMENT "Import library for __stdcall callers")
add_custom_target(tessora_import_library ALL DEPENDS ${TESSORA_IMPORT_LIBRARY} tessora)

# For C hosts that link at build time, through the dlltool import library.
add_library(tessora_linked INTERFACE)
target_include_directories(tessora_linked INTERFACE ${CMAKE_SOURCE_DIR}/interface)
target_link_libraries(tessora_linked INTERFACE ${TESSORA_IMPORT_LIBRARY})
add_dependencies(tessora_linked tessora_import_library)
