# `cmake --install` of a Windows build, and so the release zip that CPack
# makes from it (cmake/Packaging.cmake): the library at the top level, since a
# user unpacks it into the folder the host loads Tessora.dll from.
#
#   Tessora.dll        stripped by `--strip` and by CPack
#   tessora.h
#   tessora_import.def what a caller makes an import library from
#   libTessora.dll.a   the import library for MinGW
#   Tessora.lib        the import library for MSVC, when llvm-dlltool is installed
#   README.md          docs/zip-README.md: the zip's own, for a reader
#                      without the source tree
#   LICENSE
#   Lib/Tessora.ahk    an AutoHotkey library folder: #Include <Tessora>
#   Lib/x64/Tessora.dll  (win64) or Lib/x86/Tessora.dll (win32), where
#                      Tessora.ahk looks when Load is not given a folder;
#                      the two zips unpacked into one folder fill both
#   cmake/TessoraConfig.cmake, cmake/TessoraConfigVersion.cmake
#                      find_package(Tessora) with the unpacked folder on
#                      CMAKE_PREFIX_PATH
#
# The host modules of hosts/ join them (cmake/HostModules.cmake); their names
# must not be any of these.
if(TESSORA_WINDOWS_X64)
  set(TESSORA_AUTOHOTKEY_DLL_FOLDER Lib/x64)
else()
  set(TESSORA_AUTOHOTKEY_DLL_FOLDER Lib/x86)
endif()
set(TESSORA_WINDOWS_INSTALLED_NAMES Tessora.dll tessora.h tessora_import.def libTessora.dll.a README.md LICENSE
  Lib/Tessora.ahk ${TESSORA_AUTOHOTKEY_DLL_FOLDER}/Tessora.dll
  cmake/TessoraConfig.cmake cmake/TessoraConfigVersion.cmake)

# strip rewrites the whole PE file and stamps its header with the current
# time, or with SOURCE_DATE_EPOCH when that is set. The DLL was linked with
# no time (cmake/Reproducible.cmake), so it is stripped with none either;
# whatever the caller's environment held is put back afterwards.
install(CODE [[
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(tessora_caller_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} 0)
]])
# ld's own import library (see WindowsLibrary.cmake) is what a __stdcall
# caller cannot link against, so it is kept out of every install.
install(TARGETS tessora
  RUNTIME DESTINATION .
  ARCHIVE DESTINATION ld-import-library EXCLUDE_FROM_ALL COMPONENT ld_import_library)
# A second copy for the AutoHotkey library folder, stripped the same way.
install(TARGETS tessora
  RUNTIME DESTINATION ${TESSORA_AUTOHOTKEY_DLL_FOLDER}
  ARCHIVE DESTINATION ld-import-library EXCLUDE_FROM_ALL COMPONENT ld_import_library)
install(CODE [[
  if(DEFINED tessora_caller_source_date_epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${tessora_caller_source_date_epoch}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
]])
install(FILES ${PROJECT_SOURCE_DIR}/interface/tessora.h DESTINATION .)
# The definition the shipped import libraries are made from, not the one the
# DLL is linked with: the 32-bit DLL's maps undecorated exports to internal
# stdcall names, and an import library made from it defines _GetX where a
# __stdcall caller refers to _GetX@4. Shipping that one too would invite the
# wrong choice. One name for both machines; on x64 the two are the same file.
install(FILES ${TESSORA_IMPORT_DEFINITION} DESTINATION . RENAME tessora_import.def)
install(FILES ${TESSORA_IMPORT_LIBRARY} DESTINATION .)
if(TESSORA_MSVC_IMPORT_LIBRARY)
  install(FILES ${TESSORA_MSVC_IMPORT_LIBRARY} DESTINATION .)
  list(APPEND TESSORA_WINDOWS_INSTALLED_NAMES Tessora.lib)
endif()
# The project's README speaks of the source tree; the zip has a README of
# its own.
install(FILES ${PROJECT_SOURCE_DIR}/docs/zip-README.md DESTINATION . RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/hosts/Tessora.ahk)
  install(FILES ${PROJECT_SOURCE_DIR}/hosts/Tessora.ahk DESTINATION Lib)
endif()

# --- CMake package ------------------------------------------------------------
# In cmake/, one of the folders find_package searches below each prefix on
# CMAKE_PREFIX_PATH. The config file names the files around it by its own
# place, so the unpacked folder may stand anywhere. The version file refuses a
# consumer of the other bitness: it compares CMAKE_SIZEOF_VOID_P.
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zip-package/TessoraConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/TessoraZipConfig.cmake DESTINATION cmake RENAME TessoraConfig.cmake)
install(FILES ${PROJECT_BINARY_DIR}/zip-package/TessoraConfigVersion.cmake DESTINATION cmake)
