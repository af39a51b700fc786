# find_package(Tessora) on an unpacked release zip, Tessora-<version>-win32.zip
# or -win64.zip: this file stands in its cmake/ folder, the library one folder
# up. TessoraConfigVersion.cmake beside it takes only a consumer of the zip's
# bitness.
#
# Tessora::tessora is the DLL with the zip's import library: libTessora.dll.a
# for MinGW, Tessora.lib for MSVC. The 32-bit DLL exports its functions
# undecorated while tessora.h declares them __stdcall; these import libraries
# map the one to the other, so they are the ones to link.
get_filename_component(_tessora_prefix "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(MSVC)
  set(_tessora_import_library "${_tessora_prefix}/Tessora.lib")
else()
  set(_tessora_import_library "${_tessora_prefix}/libTessora.dll.a")
endif()

foreach(_tessora_file IN ITEMS "${_tessora_prefix}/Tessora.dll" "${_tessora_prefix}/tessora.h"
                               "${_tessora_import_library}")
  if(NOT EXISTS "${_tessora_file}")
    set(Tessora_FOUND FALSE)
    set(Tessora_NOT_FOUND_MESSAGE "${_tessora_file} is missing from the unpacked Tessora zip")
    unset(_tessora_file)
    unset(_tessora_import_library)
    unset(_tessora_prefix)
    return()
  endif()
endforeach()

if(NOT TARGET Tessora::tessora)
  add_library(Tessora::tessora SHARED IMPORTED)
  set_target_properties(Tessora::tessora PROPERTIES
    IMPORTED_LOCATION "${_tessora_prefix}/Tessora.dll"
    IMPORTED_IMPLIB "${_tessora_import_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_tessora_prefix}")
endif()

unset(_tessora_file)
unset(_tessora_import_library)
unset(_tessora_prefix)
