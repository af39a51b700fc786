# The host modules in hosts/, when the tree has them, ship with the library:
# every file below hosts/, keeping the folders below it, at the top level of
# the Windows zip (beside Tessora.dll, where the hosts look for it) and in
# share/tessora/hosts on Linux, in the runtime package.
#
# CONFIGURE_DEPENDS makes the next build configure again when a file there
# comes or goes, so an archive never misses one that was added after the
# first configure.
set(TESSORA_HOSTS_DIR ${PROJECT_SOURCE_DIR}/hosts)
file(GLOB_RECURSE TESSORA_HOST_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS
  RELATIVE ${TESSORA_HOSTS_DIR} ${TESSORA_HOSTS_DIR}/*)
# Python leaves compiled copies beside a module imported from the tree.
list(FILTER TESSORA_HOST_FILES EXCLUDE REGEX "(^|/)__pycache__/|\\.pyc$")

if(WIN32)
  set(TESSORA_HOSTS_DESTINATION .)
  # Windows compares names without regard to case.
  string(TOLOWER "${TESSORA_WINDOWS_INSTALLED_NAMES}" taken)
  foreach(file IN LISTS TESSORA_HOST_FILES)
    string(TOLOWER "${file}" name)
    if(name IN_LIST taken)
      message(FATAL_ERROR "hosts/${file} would replace the ${file} of the library in the Windows zip; rename it")
    endif()
  endforeach()
else()
  set(TESSORA_HOSTS_DESTINATION ${CMAKE_INSTALL_DATADIR}/tessora/hosts)
endif()

foreach(file IN LISTS TESSORA_HOST_FILES)
  get_filename_component(folder "${file}" DIRECTORY)
  install(FILES ${TESSORA_HOSTS_DIR}/${file}
    DESTINATION ${TESSORA_HOSTS_DESTINATION}/${folder}
    COMPONENT runtime)
endforeach()
