# Release archives, made by CPack from the install rules (tools/package.sh
# runs `cpack` in each build):
#
#   Windows: Tessora-<version>-win32.zip or -win64.zip, the files of
#            cmake/WindowsInstall.cmake at its top level
#   Linux:   tessora-<version>-Linux-x86_64.tar.gz, everything under one
#            folder of that name; and a Debian package for each component
#            of cmake/LinuxPackage.cmake: libtessora1 (runtime) and
#            libtessora-dev (development), which depends on exactly the same
#            version of libtessora1; and python3-tessora ("python", made by
#            cmake/DebianPackage.cmake alone), the Python module as the
#            package tessora for the system's python3, which depends on
#            exactly that version of libtessora1 too
#
# Binaries go in stripped; nothing else of the build is packaged.
set(CPACK_PACKAGE_VENDOR "The Tessora developers")
# Who answers for the packages: the Debian Maintainer field and the
# copyright file's contact.
set(TESSORA_MAINTAINER "Tessora maintainers <maintainers@users.noreply.c-seed-9ba1d18c.example>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Tessora-${PROJECT_VERSION}-${TESSORA_WINDOWS_ARCHIVE_SUFFIX})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_PACKAGE_FILE_NAME tessora-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  # The tarball holds both components, the Debian packages one each.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSORA_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  # The runtime package is named after the SONAME, as Debian names library
  # packages, so that a libtessora2 can one day be installed beside it.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtessora${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  # The first line of each description is the package's synopsis; CPack
  # would put CPACK_PACKAGE_DESCRIPTION_SUMMARY, one for both packages, in its
  # place, so that is left unset.
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Base32 and Base64 (RFC 4648) conversions - shared library\nlibtessora.so.${PROJECT_VERSION_MAJOR}: four C functions that convert bytes to and from\nBase32 and Base64 text, for any host that can call C.")
  # Depends on the C and C++ runtimes as dpkg-shlibdeps reads them from the
  # library; a shlibs file lets packages built against it depend on it.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtessora-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Base32 and Base64 (RFC 4648) conversions - development files\ntessora.h, the libtessora.so link, the CMake package Tessora\n(find_package(Tessora), target Tessora::tessora) and tessora.pc for pkg-config.")
  # The libtessora.so link and the CMake files name the exact library file
  # of the same build.
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

  # Debian names the package of a Python module python3-<module>. Only
  # Python code: one package serves every architecture, and the library it
  # loads comes from the libtessora1 of the machine's own.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tessora)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS python3)
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "Base32 and Base64 (RFC 4648) conversions - Python 3 module\nThe module tessora for the system's python3: b32encode, b32decode,\nb64encode and b64decode through libtessora.so.${PROJECT_VERSION_MAJOR}, and python3 -m tessora\nto convert a file or standard input.")
  set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)

  include(${PROJECT_SOURCE_DIR}/cmake/DebianPackage.cmake)
endif()

include(CPack)
