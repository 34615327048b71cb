# Runs one command with its standard output written to a file, for build
# steps that must not leave a partial file behind:
#
#   cmake -DOUTPUT=<file> -P rescat_run.cmake -- <command> [<argument>...]
#
# The output goes to a file of the run's own first, <file>.<token>.part with
# a random token, and replaces <file> only when the command succeeds;
# otherwise the step fails with the command's standard output and status,
# and <file> is removed.  Two builds of one directory at once each write and
# read their own: a shared name was renamed away under the other.
#
# With -DIF_DIFFERENT=ON, <file> keeps its contents and time when the
# command wrote the same bytes again (as `cmake -E copy_if_different` does),
# so that nothing built from it is taken as out of date.
#
# -DREMOVE_ON_FAILURE=<target> names a file that the command changes in
# place, such as a library that `rescat -s` fills: when the command fails,
# <target> is removed as well, so that a half-written file is never taken
# as up to date by the next build, which then makes it again.  A script
# that includes this one may list in ALSO_REMOVE further files that a
# failure removes without a word (the steps' own records).
if(NOT DEFINED OUTPUT)
  message(FATAL_ERROR "rescat_run.cmake: OUTPUT is not set")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/rescat_command.cmake")
rescat_command_after_separator(command)
if(NOT command)
  message(FATAL_ERROR "rescat_run.cmake: no command after --")
endif()

get_filename_component(directory "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${directory}")
string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef run_token)
set(part "${OUTPUT}.${run_token}.part")
execute_process(
  COMMAND ${command}
  OUTPUT_FILE "${part}"
  RESULT_VARIABLE status
)
if(NOT status EQUAL 0)
  set(said "")
  if(EXISTS "${part}")
    file(READ "${part}" said)
  endif()
  file(REMOVE "${part}" "${OUTPUT}")
  list(JOIN command " " shown)
  set(removed "")
  if(ALSO_REMOVE)
    file(REMOVE ${ALSO_REMOVE})
  endif()
  if(NOT "${REMOVE_ON_FAILURE}" STREQUAL "")
    file(REMOVE "${REMOVE_ON_FAILURE}")
    set(removed "\nremoved ${REMOVE_ON_FAILURE}, which the next build makes again")
  endif()
  message(FATAL_ERROR "${said}command failed with status ${status}: ${shown}${removed}")
endif()
if(IF_DIFFERENT AND EXISTS "${OUTPUT}")
  file(SHA256 "${part}" new_hash)
  file(SHA256 "${OUTPUT}" old_hash)
  if(new_hash STREQUAL old_hash)
    file(REMOVE "${part}")
    return()
  endif()
endif()
file(RENAME "${part}" "${OUTPUT}")
