# Stores the files into a library for rescat_embed, through rescat_run.cmake:
#
#   cmake -DOUTPUT=<report> -DREMOVE_ON_FAILURE=<library> -DSTAMP=<file> -DSTATE=<file>
#         [-DFORCE=ON] -P rescat_store.cmake -- <rescat> -s <library> <dir list> [<ext list>]
#
# Touches <STAMP> after a store that succeeded.  Without FORCE it stores only
# when the library or <STATE> is newer than <STAMP>: after a link, the link's
# own store (run with FORCE) has done the work already, even where the build
# tool decided to run this step before the link happened.  A failed store
# fails the step and removes the library, so that the next build links it
# again.
foreach(name OUTPUT REMOVE_ON_FAILURE STAMP STATE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "rescat_store.cmake: ${name} is not set")
  endif()
endforeach()

# IS_NEWER_THAN holds for equal times and missing files, so doubt stores.
if(NOT FORCE AND EXISTS "${STAMP}" AND NOT "${REMOVE_ON_FAILURE}" IS_NEWER_THAN "${STAMP}"
   AND NOT "${STATE}" IS_NEWER_THAN "${STAMP}")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/rescat_run.cmake")
file(TOUCH "${STAMP}")
