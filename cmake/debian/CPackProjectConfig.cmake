# Read by cpack before each generator runs. The files that only a Debian
# package carries (cmake/DebianPackage.cmake) are installed when this is set,
# so that the tarball, made by the same install rules, holds none of them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{TESSORA_DEBIAN_PACKAGE} 1)
else()
  unset(ENV{TESSORA_DEBIAN_PACKAGE})
endif()
