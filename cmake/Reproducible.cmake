# The shipped library is the same file whoever builds it and wherever the
# checkout and the build directory lie: a release can then be rebuilt and
# compared byte for byte (tests/package/check_reproducible_build.sh).

# Paths in debug information and in __FILE__ are written relative to the
# source tree. The build tree is mapped second, since it may lie inside the
# source tree and GCC takes the last matching map (clang the longest).
foreach(objects tessora_codec_objects tessora_interface_objects)
  target_compile_options(${objects} PRIVATE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endforeach()

# ld writes the time of the link into the PE header unless told not to.
if(WIN32)
  target_link_options(tessora PRIVATE -Wl,--no-insert-timestamp)
endif()
