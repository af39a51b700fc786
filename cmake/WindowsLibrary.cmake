# Tessora.dll, for 32-bit x86 (stdcall) or x86-64 (the one Microsoft x64
# convention): four undecorated exports at fixed ordinals, taken from the
# module definition file, and only system DLLs imported.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TESSORA_WINDOWS_X64 ON)
  set(TESSORA_WINDOWS_BITS 64)
  set(TESSORA_WINDOWS_ARCHIVE_SUFFIX win64)
  # Nothing is decorated on x64, so one file serves the DLL and both import
  # libraries.
  set(TESSORA_MODULE_DEFINITION ${PROJECT_SOURCE_DIR}/interface/tessora_x64.def)
  set(TESSORA_IMPORT_DEFINITION ${TESSORA_MODULE_DEFINITION})
  set(TESSORA_LLVM_DLLTOOL_MACHINE i386:x86-64)
else()
  set(TESSORA_WINDOWS_X64 OFF)
  set(TESSORA_WINDOWS_BITS 32)
  set(TESSORA_WINDOWS_ARCHIVE_SUFFIX win32)
  set(TESSORA_MODULE_DEFINITION ${PROJECT_SOURCE_DIR}/interface/tessora.def)
  set(TESSORA_IMPORT_DEFINITION ${PROJECT_SOURCE_DIR}/interface/tessora_import.def)
  set(TESSORA_LLVM_DLLTOOL_MACHINE i386)
endif()
if(NOT TESSORA_MINGW_TRIPLET)
  message(FATAL_ERROR "Build Tessora.dll with cmake/i686-w64-mingw32.cmake or cmake/x86_64-w64-mingw32.cmake")
endif()

set_target_properties(tessora PROPERTIES
  OUTPUT_NAME Tessora
  PREFIX ""
  # The import library that ld writes defines _GetX, which a 32-bit C caller
  # that declares the functions __stdcall (and so refers to _GetX@4) cannot
  # link against; keep it out of the way and build the real one with dlltool.
  ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/ld-import-library)
target_sources(tessora PRIVATE ${TESSORA_MODULE_DEFINITION})
target_link_options(tessora PRIVATE -static-libgcc -static-libstdc++ -Wl,--no-undefined)

find_program(TESSORA_DLLTOOL NAMES ${TESSORA_MINGW_TRIPLET}-dlltool REQUIRED)
set(TESSORA_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/bin/libTessora.dll.a)
# dlltool names the archive's members and their head and tail symbols after
# the -l argument as given; a bare file name keeps the build directory's
# path out of the shipped file.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_custom_command(
  OUTPUT ${TESSORA_IMPORT_LIBRARY}
  COMMAND ${TESSORA_DLLTOOL} -k -D Tessora.dll
          -d ${TESSORA_IMPORT_DEFINITION}
          -l libTessora.dll.a
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin
  DEPENDS ${TESSORA_IMPORT_DEFINITION}
  COMMENT "Import library for MinGW callers")
add_custom_target(tessora_import_library ALL DEPENDS ${TESSORA_IMPORT_LIBRARY} tessora)

# For C hosts that link at build time, through the dlltool import library.
add_library(tessora_linked INTERFACE)
target_include_directories(tessora_linked INTERFACE ${PROJECT_SOURCE_DIR}/interface)
target_link_libraries(tessora_linked INTERFACE ${TESSORA_IMPORT_LIBRARY})
add_dependencies(tessora_linked tessora_import_library)

# --- Version resource ---------------------------------------------------------
# Read back under Wine by tests/windows/version_info_test.cpp, which has its
# own copy of these strings and reads the version from the text of the
# top-level CMakeLists.txt, so a wrong value here or in the template fails it.
# One description fits both DLLs; the file's own machine type says which one
# it is.
enable_language(RC)
set(TESSORA_COMPANY_NAME "The Tessora developers")
set(TESSORA_FILE_DESCRIPTION "Tessora: Base32 and Base64 conversions (RFC 4648)")
set(TESSORA_COPYRIGHT "Copyright (c) 2026 The Tessora developers")
configure_file(${PROJECT_SOURCE_DIR}/interface/tessora_version.rc.in
  ${PROJECT_BINARY_DIR}/tessora_version.rc @ONLY)
target_sources(tessora PRIVATE ${PROJECT_BINARY_DIR}/tessora_version.rc)

# --- Import library for MSVC --------------------------------------------------
# The same definitions as libTessora.dll.a, in the short import format that
# link.exe reads (GNU ld reads it too).
find_program(TESSORA_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(TESSORA_LLVM_DLLTOOL)
  set(TESSORA_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/bin/Tessora.lib)
  add_custom_command(
    OUTPUT ${TESSORA_MSVC_IMPORT_LIBRARY}
    COMMAND ${TESSORA_LLVM_DLLTOOL} -m ${TESSORA_LLVM_DLLTOOL_MACHINE} -k -D Tessora.dll
            -d ${TESSORA_IMPORT_DEFINITION}
            -l ${TESSORA_MSVC_IMPORT_LIBRARY}
    DEPENDS ${TESSORA_IMPORT_DEFINITION}
    COMMENT "Import library for MSVC")
  add_custom_target(tessora_msvc_import_library ALL DEPENDS ${TESSORA_MSVC_IMPORT_LIBRARY})
else()
  set(TESSORA_MSVC_IMPORT_LIBRARY "")
  message(STATUS "Tessora.lib (the import library for MSVC) skipped: llvm-dlltool is not installed "
                 "(tools/install-dependencies.sh installs it)")
endif()
