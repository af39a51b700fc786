# What the three Debian packages carry beyond the install rules, as Debian's
# rules for library and Python packages ask: in /usr/share/doc/<package>/ a
# copyright file in the machine-readable format and the changelog
# (changelog.gz: the packages are native, their version has no Debian
# revision), lintian overrides, ldconfig run through dpkg's trigger,
# maintainer scripts that compile the Python modules' bytecode and remove it
# again, and the Python package itself: hosts/tessora.py as the package
# tessora in Debian's dist-packages, where the system's python3 imports it.
#
# Expects TESSORA_MAINTAINER and the three package names from Packaging.cmake.
set(TESSORA_DEBIAN_SOURCE ${PROJECT_SOURCE_DIR}/cmake/debian)
set(TESSORA_DEBIAN_BINARY ${PROJECT_BINARY_DIR}/debian)
set(TESSORA_DEBIAN_HOSTS_DIR /usr/${CMAKE_INSTALL_DATADIR}/tessora/hosts)
set(TESSORA_DEBIAN_HOSTS_PARENT /usr/${CMAKE_INSTALL_DATADIR}/tessora)
# Debian's folder for the Python modules of its packages, the same for every
# python3 version; not the multiarch lib folder, which holds only the library.
set(TESSORA_DEBIAN_PYTHON_DIR lib/python3/dist-packages/tessora)

# The copyright file's license paragraph is LICENSE itself, in the format's
# layout: each line indented, an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TESSORA_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" TESSORA_COPYRIGHT "${TESSORA_LICENSE}")
set(TESSORA_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" TESSORA_LICENSE_TEXT "${TESSORA_LICENSE}")
if(NOT TESSORA_COPYRIGHT OR TESSORA_LICENSE_TEXT STREQUAL TESSORA_LICENSE)
  message(FATAL_ERROR "LICENSE has no copyright line or permission notice to put in the Debian copyright file")
endif()
string(STRIP "${TESSORA_LICENSE_TEXT}" TESSORA_LICENSE_TEXT)
string(REPLACE "\n" "\n " TESSORA_LICENSE_TEXT " ${TESSORA_LICENSE_TEXT}")
string(REPLACE "\n \n" "\n .\n" TESSORA_LICENSE_TEXT "${TESSORA_LICENSE_TEXT}")
configure_file(${TESSORA_DEBIAN_SOURCE}/copyright.in ${TESSORA_DEBIAN_BINARY}/copyright @ONLY)

# gzip -n leaves out the name and time stamp, so the same changelog makes
# the same bytes in every build.
configure_file(${TESSORA_DEBIAN_SOURCE}/changelog.in ${TESSORA_DEBIAN_BINARY}/changelog @ONLY)
find_program(TESSORA_GZIP_PROGRAM NAMES gzip REQUIRED)
execute_process(COMMAND ${TESSORA_GZIP_PROGRAM} -9n -c ${TESSORA_DEBIAN_BINARY}/changelog
  OUTPUT_FILE ${TESSORA_DEBIAN_BINARY}/changelog.gz
  RESULT_VARIABLE TESSORA_GZIP_RESULT)
if(NOT TESSORA_GZIP_RESULT EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${TESSORA_DEBIAN_BINARY}/changelog: ${TESSORA_GZIP_RESULT}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${TESSORA_DEBIAN_SOURCE}/copyright.in ${TESSORA_DEBIAN_SOURCE}/changelog.in)

# Maintainer scripts must be executable in the package, its other control
# files not.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# tessora_debian_scripts(COMPONENT PACKAGE MODULE_DIR COMPILE_ARGUMENTS
# EMPTY_DIRS) writes COMPONENT's postinst, prerm and postrm: py3compile
# COMPILE_ARGUMENTS, py3clean -p PACKAGE, and whatever bytecode is left
# under MODULE_DIR removed, with the EMPTY_DIRS that only held it.
function(tessora_debian_scripts component package module_dir compile_arguments empty_dirs)
  set(TESSORA_DEBIAN_SCRIPT_PACKAGE ${package})
  set(TESSORA_DEBIAN_SCRIPT_MODULE_DIR ${module_dir})
  set(TESSORA_DEBIAN_SCRIPT_COMPILE_ARGUMENTS ${compile_arguments})
  set(TESSORA_DEBIAN_SCRIPT_EMPTY_DIRS ${empty_dirs})
  foreach(script postinst prerm postrm)
    configure_file(${TESSORA_DEBIAN_SOURCE}/${script}.in ${TESSORA_DEBIAN_BINARY}/${component}/${script} @ONLY)
  endforeach()
endfunction()
# The host modules lie in a private folder, which py3compile is given; the
# folder above them is the runtime package's too.
tessora_debian_scripts(runtime ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} ${TESSORA_DEBIAN_HOSTS_DIR}
  "-p ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} ${TESSORA_DEBIAN_HOSTS_DIR}"
  "${TESSORA_DEBIAN_HOSTS_DIR} ${TESSORA_DEBIAN_HOSTS_PARENT}")
# dist-packages is public: py3compile -p alone compiles the package's modules
# there for every python3 the system has, and the rtupdate hooks of the
# python3 packages keep that so. dist-packages itself belongs to python3.
tessora_debian_scripts(python ${CPACK_DEBIAN_PYTHON_PACKAGE_NAME} /usr/${TESSORA_DEBIAN_PYTHON_DIR}
  "-p ${CPACK_DEBIAN_PYTHON_PACKAGE_NAME}" /usr/${TESSORA_DEBIAN_PYTHON_DIR})
configure_file(${TESSORA_DEBIAN_SOURCE}/triggers ${TESSORA_DEBIAN_BINARY}/runtime/triggers COPYONLY)
# CPack writes a postinst and a postrm calling ldconfig unless the package
# brings its own; the trigger does that job.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${TESSORA_DEBIAN_BINARY}/runtime/postinst ${TESSORA_DEBIAN_BINARY}/runtime/prerm
  ${TESSORA_DEBIAN_BINARY}/runtime/postrm ${TESSORA_DEBIAN_BINARY}/runtime/triggers)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
  ${TESSORA_DEBIAN_BINARY}/python/postinst ${TESSORA_DEBIAN_BINARY}/python/prerm
  ${TESSORA_DEBIAN_BINARY}/python/postrm)
configure_file(${TESSORA_DEBIAN_SOURCE}/libtessora-dev.lintian-overrides.in
  ${TESSORA_DEBIAN_BINARY}/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME} @ONLY)

# tessora_debian_files(COMPONENT PACKAGE [LINTIAN_OVERRIDES]) installs the
# copyright file and the changelog for PACKAGE, and its lintian overrides, as
# part of COMPONENT, when CPack's DEB generator runs (CPackProjectConfig.cmake).
function(tessora_debian_files component package)
  set(doc "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${package}")
  set(code "if(DEFINED ENV{TESSORA_DEBIAN_PACKAGE})\n")
  string(APPEND code "  file(INSTALL DESTINATION \"${doc}\" TYPE FILE FILES \"${TESSORA_DEBIAN_BINARY}/copyright\" \"${TESSORA_DEBIAN_BINARY}/changelog.gz\")\n")
  if(ARGC GREATER 2)
    string(APPEND code "  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\" TYPE FILE FILES \"${ARGV2}\")\n")
  endif()
  string(APPEND code "endif()\n")
  install(CODE "${code}" COMPONENT ${component})
endfunction()
tessora_debian_files(runtime ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME})
tessora_debian_files(development ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}
  ${TESSORA_DEBIAN_BINARY}/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME})
tessora_debian_files(python ${CPACK_DEBIAN_PYTHON_PACKAGE_NAME})

# The Python package: hosts/tessora.py as it is, which finds the library
# through the system loader (nothing lies beside it here), and the files
# that make it a package run with `python3 -m tessora` and typed. Only in the
# Debian package: the tarball and `cmake --install` have no dist-packages,
# and a python3 outside Debian would not look there.
set(TESSORA_PYTHON_PACKAGE_SOURCE ${PROJECT_SOURCE_DIR}/packaging/python/tessora)
set(code "if(DEFINED ENV{TESSORA_DEBIAN_PACKAGE})\n")
string(APPEND code "  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TESSORA_DEBIAN_PYTHON_DIR}\" TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/hosts/tessora.py\" RENAME __init__.py)\n")
string(APPEND code "  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TESSORA_DEBIAN_PYTHON_DIR}\" TYPE FILE FILES \"${TESSORA_PYTHON_PACKAGE_SOURCE}/__main__.py\" \"${TESSORA_PYTHON_PACKAGE_SOURCE}/py.typed\")\n")
string(APPEND code "endif()\n")
install(CODE "${code}" COMPONENT python)
set(CPACK_PROJECT_CONFIG_FILE ${TESSORA_DEBIAN_SOURCE}/CPackProjectConfig.cmake)
