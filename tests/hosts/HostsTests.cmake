# Tests of the host modules in hosts/: each module's own suite where its
# language runs here (Python and C# against libtessora.so), and a check of
# every module's declarations, the ones that cannot run here included.
foreach(part python csharp declarations autohotkey vba)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${part}/${part}.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/${part}/${part}.cmake)
  endif()
endforeach()
