# The release packages of this build, made with CPack as tools/package.sh
# makes them and checked as their users see them, and the check that the
# library does not depend on where it is built.

set(TESSORA_PACKAGE_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/package)
set(TESSORA_PACKAGES_DIR ${CMAKE_CURRENT_BINARY_DIR}/packages)

# tessora_skip_tests(REASON TEST...) registers each TEST as one that says it was
# skipped and why.
function(tessora_skip_tests reason)
  foreach(test IN LISTS ARGN)
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E echo "Skipped: ${reason}")
    set_tests_properties(${test} PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
  endforeach()
endfunction()

# --- The build tree as a CMake package ------------------------------------------
# No packaging tool is needed: tests/package/consumer is configured against
# <build>/package as it stands after the build.
if(NOT WIN32)
  if(TESSORA_SANITIZE)
    tessora_skip_tests("a consumer cannot link a build with -fsanitize=${TESSORA_SANITIZE}"
      tessora_package_build_tree)
  else()
    add_test(NAME tessora_package_build_tree
      COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_build_tree_package.sh
              ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/build-tree-package-check
              ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_C_COMPILER} ${PROJECT_VERSION})
  endif()
endif()

# --- The source tree as a part of another project ------------------------------
# tests/package/subproject adds this tree with add_subdirectory and with
# FetchContent, natively and for x86-64 Windows with MinGW (run under Wine
# when it is installed), and builds a program on Tessora::tessora.
if(NOT WIN32)
  set(TESSORA_SUBPROJECT_SCRIPT ${TESSORA_PACKAGE_SCRIPTS}/subproject/check_subproject.sh)
  find_program(TESSORA_MINGW64_GCC NAMES x86_64-w64-mingw32-gcc)
  find_program(TESSORA_SUBPROJECT_WINE NAMES wine)
  if(TESSORA_SANITIZE)
    tessora_skip_tests("the parent project would build Tessora without -fsanitize=${TESSORA_SANITIZE}"
      tessora_package_subproject tessora_package_subproject_mingw)
  else()
    add_test(NAME tessora_package_subproject
      COMMAND ${TESSORA_BASH} ${TESSORA_SUBPROJECT_SCRIPT}
              ${CMAKE_CURRENT_BINARY_DIR}/subproject-check ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
              ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})
    if(TESSORA_MINGW64_GCC)
      add_test(NAME tessora_package_subproject_mingw
        COMMAND ${TESSORA_BASH} ${TESSORA_SUBPROJECT_SCRIPT}
                ${CMAKE_CURRENT_BINARY_DIR}/subproject-mingw-check ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} - -
                ${PROJECT_SOURCE_DIR}/cmake/x86_64-w64-mingw32.cmake
                $<IF:$<BOOL:${TESSORA_SUBPROJECT_WINE}>,${TESSORA_SUBPROJECT_WINE},->)
    else()
      tessora_skip_tests("x86_64-w64-mingw32-gcc is not installed (tools/install-dependencies.sh installs it)"
        tessora_package_subproject_mingw)
    endif()
  endif()
endif()

# --- The Conan recipe ---------------------------------------------------------
# conanfile.py and test_package/, with the pinned Conan in a Conan home of the
# test's own; the script skips itself when that Conan is not installed.
if(NOT WIN32)
  if(TESSORA_SANITIZE)
    tessora_skip_tests("the recipe builds the library without -fsanitize=${TESSORA_SANITIZE}"
      tessora_package_conan)
  else()
    set(TESSORA_PYTHON_PACKAGES ${PROJECT_SOURCE_DIR}/build/python-packages CACHE PATH
      "Folder of the pinned PyPI packages tools/install-python-packages.sh installs")
    add_test(NAME tessora_package_conan
      COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_conan_package.sh
              ${CMAKE_CURRENT_BINARY_DIR}/conan-check ${PROJECT_SOURCE_DIR} ${TESSORA_PYTHON_PACKAGES}
              ${CMAKE_COMMAND} ${PROJECT_VERSION})
    set_tests_properties(tessora_package_conan PROPERTIES SKIP_REGULAR_EXPRESSION "Skipped: ")
  endif()
endif()

if(WIN32)
  set(TESSORA_PACKAGE_TESTS tessora_package_make tessora_package_release_zip)
else()
  set(TESSORA_PACKAGE_TESTS tessora_package_make tessora_package_debian tessora_package_debian_purge
    tessora_package_tarball)
endif()
# A sanitized library is no release; its consumers could not even link it.
if(TESSORA_SANITIZE)
  tessora_skip_tests("nothing of a build with -fsanitize=${TESSORA_SANITIZE} is released"
    ${TESSORA_PACKAGE_TESTS} tessora_reproducible_build)
  return()
endif()
if(NOT WIN32)
  # CPack's DEB generator reads the library's dependencies with the last two.
  foreach(tool dpkg-deb dpkg-shlibdeps file)
    find_program(TESSORA_${tool}_PROGRAM NAMES ${tool})
    if(NOT TESSORA_${tool}_PROGRAM)
      set(TESSORA_PACKAGE_TESTS_MISSING "${tool} is not installed (tools/install-dependencies.sh installs it)")
    endif()
  endforeach()
  if(NOT TESSORA_PKG_CONFIG)
    set(TESSORA_PACKAGE_TESTS_MISSING "pkg-config is not installed (tools/install-dependencies.sh installs it)")
  endif()
  find_program(TESSORA_LINTIAN_PROGRAM NAMES lintian)
endif()

# --- The packages -------------------------------------------------------------
# Made once, by a fixture, for the checks that read them.

if(TESSORA_PACKAGE_TESTS_MISSING)
  tessora_skip_tests("${TESSORA_PACKAGE_TESTS_MISSING}" ${TESSORA_PACKAGE_TESTS})
else()
  add_test(NAME tessora_package_make
    COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/make_packages.sh
            ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${TESSORA_PACKAGES_DIR})
  set_tests_properties(tessora_package_make PROPERTIES FIXTURES_SETUP tessora_packages)

  if(WIN32)
    add_test(NAME tessora_package_release_zip
      COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_release_zip.sh
              ${TESSORA_PACKAGES_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/release-zip-check
              ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${TESSORA_WINDOWS_ARCHIVE_SUFFIX}
              $<IF:$<BOOL:${TESSORA_WINDOWS_X64}>,x86-64,i386>
              $<IF:$<BOOL:${TESSORA_MSVC_IMPORT_LIBRARY}>,${TESSORA_MSVC_IMPORT_LIBRARY},->
              ${TESSORA_OBJDUMP} ${CMAKE_COMMAND} ${CMAKE_C_COMPILER} ${CMAKE_CROSSCOMPILING_EMULATOR})
    # The hardening check reads the unpacked DLL with the suite's llvm-readobj
    # (found by windows/WindowsTests.cmake).
    set_tests_properties(tessora_package_release_zip PROPERTIES FIXTURES_REQUIRED tessora_packages)
    if(TESSORA_LLVM_READOBJ)
      set_tests_properties(tessora_package_release_zip PROPERTIES
        ENVIRONMENT TESSORA_LLVM_READOBJ=${TESSORA_LLVM_READOBJ})
    endif()
  else()
    set(TESSORA_PACKAGE_CHECK_ARGUMENTS
      ${PROJECT_SOURCE_DIR} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_INSTALL_INCLUDEDIR}
      ${CMAKE_COMMAND} ${CMAKE_C_COMPILER} ${TESSORA_PKG_CONFIG} ${PROJECT_VERSION})
    if(TESSORA_LINTIAN_PROGRAM)
      add_test(NAME tessora_package_debian
        COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_debian_packages.sh --lintian ${TESSORA_LINTIAN_PROGRAM}
                ${TESSORA_PACKAGES_DIR} ${CMAKE_CURRENT_BINARY_DIR}/debian-check ${TESSORA_PACKAGE_CHECK_ARGUMENTS})
      set_tests_properties(tessora_package_debian PROPERTIES FIXTURES_REQUIRED tessora_packages)
    else()
      tessora_skip_tests("lintian is not installed (tools/install-dependencies.sh installs it)" tessora_package_debian)
    endif()
    # Installs the packages on this machine and purges them again; it skips
    # itself unless it runs as root on a machine without them.
    add_test(NAME tessora_package_debian_purge
      COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_debian_purge.sh
              ${TESSORA_PACKAGES_DIR} ${CMAKE_CURRENT_BINARY_DIR}/debian-purge-check ${PROJECT_VERSION})
    set_tests_properties(tessora_package_debian_purge PROPERTIES
      FIXTURES_REQUIRED tessora_packages SKIP_REGULAR_EXPRESSION "Skipped: " RUN_SERIAL TRUE)
    add_test(NAME tessora_package_tarball
      COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_linux_tarball.sh
              ${TESSORA_PACKAGES_DIR} ${CMAKE_CURRENT_BINARY_DIR}/tarball-check ${TESSORA_PACKAGE_CHECK_ARGUMENTS}
              ${CMAKE_SYSTEM_PROCESSOR})
    set_tests_properties(tessora_package_tarball PROPERTIES FIXTURES_REQUIRED tessora_packages)
  endif()
endif()

# --- Reproducible builds ------------------------------------------------------
# Two fresh builds of the library alone, configured as this one is. -g adds
# the debug information in which paths would show; it changes no code.

set(TESSORA_REPRODUCIBLE_ARGUMENTS
  -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS} -g"
  "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -g")
if(WIN32)
  set(TESSORA_REPRODUCIBLE_FILES bin/Tessora.dll bin/libTessora.dll.a)
  if(TESSORA_MSVC_IMPORT_LIBRARY)
    list(APPEND TESSORA_REPRODUCIBLE_FILES bin/Tessora.lib)
  endif()
  list(APPEND TESSORA_REPRODUCIBLE_ARGUMENTS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
else()
  set(TESSORA_REPRODUCIBLE_FILES bin/libtessora.so.${PROJECT_VERSION})
  list(APPEND TESSORA_REPRODUCIBLE_ARGUMENTS
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
endif()
add_test(NAME tessora_reproducible_build
  COMMAND ${TESSORA_BASH} ${TESSORA_PACKAGE_SCRIPTS}/check_reproducible_build.sh
          ${CMAKE_CURRENT_BINARY_DIR}/reproducible-build ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND}
          "${TESSORA_REPRODUCIBLE_FILES}" ${TESSORA_REPRODUCIBLE_ARGUMENTS})
