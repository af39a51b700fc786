# `cmake --install`: libtessora.so with its SONAME links, the public header,
# a CMake package (find_package(Tessora) -> Tessora::tessora), tessora.pc,
# README.md and LICENSE, and the host modules (cmake/HostModules.cmake).
# Nothing else of the build is installed. The build tree's package/ folder is
# a CMake package too.
#
# Two components, which become the two Debian packages (cmake/Packaging.cmake):
# "runtime", what a program linked against the library needs to run (the
# versioned library, its SONAME link, the documents and the host modules),
# and "development", what building such a program needs (the header, the
# libtessora.so link, the CMake package and tessora.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSORA_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessora)

install(TARGETS tessora EXPORT TessoraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/interface/tessora.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)
# GNUInstallDirs' DOCDIR would be named after the project, "Tessora"; the
# lower-case name matches the share/tessora of the host modules.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessora
  COMPONENT runtime)

install(EXPORT TessoraTargets
  NAMESPACE Tessora::
  DESTINATION ${TESSORA_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TessoraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/TessoraConfig.cmake
  INSTALL_DESTINATION ${TESSORA_CMAKE_PACKAGE_DIR})
# A new major version is a new SONAME, so only the same major one matches.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/TessoraConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/TessoraConfig.cmake
  ${PROJECT_BINARY_DIR}/package/TessoraConfigVersion.cmake
  DESTINATION ${TESSORA_CMAKE_PACKAGE_DIR}
  COMPONENT development)
# The folder that holds the two files above is a package of its own
# (-DTessora_DIR=<build>/package), for a project that is built against this
# one before anything is installed: its targets name the build's library and
# the source tree's header. Without them the config file there would include
# a file that only an install writes.
export(EXPORT TessoraTargets
  NAMESPACE Tessora::
  FILE ${PROJECT_BINARY_DIR}/package/TessoraTargets.cmake)

# The prefix is found from the .pc file's own place, so a tree installed
# with `cmake --install --prefix` elsewhere than CMAKE_INSTALL_PREFIX still
# points at itself.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TESSORA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH TESSORA_PC_PREFIX_FROM_PC_DIR
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" TESSORA_PC_PREFIX_FROM_PC_DIR "${TESSORA_PC_PREFIX_FROM_PC_DIR}")
  set(TESSORA_PC_PREFIX "\${pcfiledir}/${TESSORA_PC_PREFIX_FROM_PC_DIR}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(TESSORA_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(TESSORA_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# Not in package/ with the CMake files: its prefix is right only where it is
# installed, and pkg-config pointed at the build tree would take a libdir
# that does not exist. A build tree configured before keeps none there.
file(REMOVE ${PROJECT_BINARY_DIR}/package/tessora.pc)
configure_file(${PROJECT_SOURCE_DIR}/cmake/tessora.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/tessora.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/tessora.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
