# Stores the files into a library for rescat_embed, through rescat_run.cmake:
#
#   cmake -DOUTPUT=<report> -DREMOVE_ON_FAILURE=<library> [-DRECORD=<file>] [-DCREATE_STAMP=<file>]
#         [-DVERIFY=<rescat-inspect>] [-DSOURCE=<file> -DSTAMP=<file>] [-DLIBRARY_FROM=<file>]
#         -P rescat_store.cmake -- <rescat> -s <library> <dir list> [<ext list>]
#
# Runs after every link of the library (POST_BUILD), and as the data step
# that the library's target depends on: with SOURCE, when a data file
# changed.  That step stores into the library as it is, which is current
# unless a link is about to follow: when the library is missing, or
# <SOURCE> (the generated source) is newer than it, the step stores nothing,
# since the compile and the link that follow it store after the link.  So a
# data file edited in place is one store, with no compile and no link, and
# every build that ends leaves a library that holds the tree.  <STAMP> is
# touched when the step is done.  LIBRARY_FROM names the file that holds the
# library's path, for a <library> of "@RESCAT_LIBRARY@" (rescat_command.cmake).
#
# A failed store fails the step and removes the library, and with it the
# create step's <RECORD> and <CREATE_STAMP>: the next build runs `rescat -c`
# again, links and stores, so a library that once failed to store never
# needs a clean build.
#
# With VERIFY, a store that succeeded is followed by `<rescat-inspect> check
# <library> <dir list> [<ext list>]`: unless it finds that the library holds
# exactly the tree (status 0), the step fails with check's lines and removes
# the library and the report, as a failed store does.
foreach(name OUTPUT REMOVE_ON_FAILURE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "rescat_store.cmake: ${name} is not set")
  endif()
endforeach()

if(DEFINED LIBRARY_FROM AND REMOVE_ON_FAILURE STREQUAL "@RESCAT_LIBRARY@")
  file(READ "${LIBRARY_FROM}" REMOVE_ON_FAILURE)
endif()
set(library "${REMOVE_ON_FAILURE}")
if(NOT "${SOURCE}" STREQUAL "")
  if(NOT EXISTS "${library}" OR "${SOURCE}" IS_NEWER_THAN "${library}")
    file(TOUCH "${STAMP}")
    return()
  endif()
endif()
set(also_removed "")
foreach(name RECORD CREATE_STAMP)
  if(NOT "${${name}}" STREQUAL "")
    list(APPEND also_removed "${${name}}")
  endif()
endforeach()
set(ALSO_REMOVE ${also_removed})
include("${CMAKE_CURRENT_LIST_DIR}/rescat_run.cmake")
if(NOT "${VERIFY}" STREQUAL "")
  # rescat_run.cmake leaves the store's command in `command`; check takes
  # what follows its "-s".
  list(SUBLIST command 2 -1 arguments)
  execute_process(
    COMMAND "${VERIFY}" check ${arguments}
    OUTPUT_VARIABLE said
    ERROR_VARIABLE complained
    RESULT_VARIABLE status
  )
  if(NOT status EQUAL 0)
    file(REMOVE "${library}" "${OUTPUT}" ${also_removed})
    list(GET arguments 0 checked)
    message(FATAL_ERROR "${said}${complained}rescat-inspect check: ${checked} does not hold the "
                        "tree (status ${status})\nremoved ${library}, which the next "
                        "build makes again")
  endif()
endif()
if(NOT "${STAMP}" STREQUAL "")
  file(TOUCH "${STAMP}")
endif()
