# Runs `rescat -c` for rescat_embed when the catalog may have changed, and
# records what the build watches:
#
#   cmake -DSOURCE=<file> -DRECORD=<file> -DDEPFILE=<file> -DSTAMP=<file>
#         -DTOOL=<rescat> [-DDEPENDS_CACHE=<file>] -P rescat_create.cmake -- <rescat> -c <dir list> [<ext list> [<prefix>]]
#
# The build runs this step when a name of <DEPFILE> (every cataloged file,
# every directory the walk enumerated, the time zone files, and the nearest
# existing directory above a directory of the list that does not exist),
# the tool or this script changed.  <DEPFILE> is the one `rescat -c`
# writes (RESCAT_DEPFILE, its names absolute), handed to the build as it is.
#
# <RECORD> holds what the last `rescat -c` depended on: its command, the
# tool's time, the environment it read and the catalog as `rescat -d` lists
# it (every file's path and size, the walk's error records and warnings).
# The step runs `rescat -d` and, when all of it is unchanged (a file edited
# within its size), not `rescat -c`: <SOURCE> keeps its time.  Otherwise
# rescat writes the source and the depfile; the source replaces <SOURCE>
# only when its text changed, so that a build tool that checks outputs
# again (Ninja) compiles nothing.
#
# With RESCAT_HEADROOM set, a new source whose tree has the number of files
# of the current one and fits in its array (its ARRSIZE, reserved with the
# same RESCAT_HEADROOM) leaves the current source as it is: the library is
# not compiled or linked again, and the data step stores the tree into it.
#
# <STAMP> is touched at the end, whatever ran: the data step, which stores
# into the library, runs after every run of this one.  Paths are taken from the current directory, where
# the build phases run.
foreach(name SOURCE RECORD DEPFILE STAMP TOOL)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "rescat_create.cmake: ${name} is not set")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/rescat_command.cmake")
rescat_command_after_separator(command)

# Whether the tree of the source new fits the array of the source old, both
# written by `rescat -c` with RESCAT_HEADROOM=headroom: the same number of
# files, and new's need (its ARRSIZE comment) within old's array.
function(rescat_source_fits out old new headroom)
  set(pattern_count "^#define [A-Za-z0-9_]*_NUMFILES   ([0-9]+)$")
  set(pattern_size "^#define [A-Za-z0-9_]*_ARRSIZE    ([0-9]+)    /\\* totalBytes = [0-9]+: ([0-9]+) for the files, [0-9]+ headroom \\(RESCAT_HEADROOM=([^)]*)\\) \\*/$")
  foreach(which old new)
    file(STRINGS "${${which}}" lines REGEX "_(NUMFILES|ARRSIZE) ")
    set(${which}_count "")
    set(${which}_words "")
    foreach(line IN LISTS lines)
      if(line MATCHES "${pattern_count}")
        set(${which}_count "${CMAKE_MATCH_1}")
      elseif(line MATCHES "${pattern_size}" AND CMAKE_MATCH_3 STREQUAL headroom)
        set(${which}_words "${CMAKE_MATCH_1}")
        set(${which}_need "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endforeach()
  set(fits FALSE)
  if(NOT old_count STREQUAL "" AND old_count STREQUAL new_count AND NOT old_words STREQUAL ""
     AND NOT new_words STREQUAL "")
    math(EXPR room "4 * ${old_words}")
    if(new_need LESS_EQUAL room)
      set(fits TRUE)
    endif()
  endif()
  set(${out} ${fits} PARENT_SCOPE)
endfunction()

file(TIMESTAMP "${TOOL}" tool_time "%Y-%m-%dT%H:%M:%S" UTC)
list(JOIN command " " shown)
set(key "command: ${shown}\ntool: ${tool_time}\nZENTRA_HOME=$ENV{ZENTRA_HOME}\nZEN_TZFILE=$ENV{ZEN_TZFILE}\n")
set(headroom "$ENV{RESCAT_HEADROOM}")
if(NOT headroom STREQUAL "")
  string(APPEND key "RESCAT_HEADROOM=${headroom}\n")
endif()

# The catalog as -d lists it, with the lines the walk printed: the same
# walk as -c's, so the same files and sizes.  -d takes the list and the
# extension list of -c.
list(SUBLIST command 2 2 walked)
execute_process(
  COMMAND "${TOOL}" -d ${walked}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_said
  RESULT_VARIABLE listing_status
)
set(record "${key}status: ${listing_status}\n${listing}${listing_said}")

set(current FALSE)
if(listing_status EQUAL 0 AND EXISTS "${RECORD}" AND EXISTS "${SOURCE}" AND EXISTS "${DEPFILE}"
   AND ("$ENV{RESCAT_HEADER}" STREQUAL "" OR EXISTS "$ENV{RESCAT_HEADER}"))
  file(READ "${RECORD}" recorded)
  if(recorded STREQUAL record)
    set(current TRUE)
  endif()
endif()

if(NOT current)
  set(depfile_hash "")
  if(EXISTS "${DEPFILE}")
    file(SHA256 "${DEPFILE}" depfile_hash)
  endif()
  # Gone until the run succeeds, so that a failed run is tried again.
  file(REMOVE "${RECORD}" "${STAMP}")
  set(ENV{RESCAT_DEPFILE} "${DEPFILE} ${STAMP}")
  set(OUTPUT "${SOURCE}")
  if(NOT headroom STREQUAL "" AND EXISTS "${SOURCE}")
    # Beside the current source first, under a name of the run's own: it
    # may stay.
    string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef next_token)
    set(OUTPUT "${SOURCE}.${next_token}.next")
  endif()
  set(IF_DIFFERENT ON)
  include("${CMAKE_CURRENT_LIST_DIR}/rescat_run.cmake")
  unset(ENV{RESCAT_DEPFILE})
  if(NOT OUTPUT STREQUAL SOURCE)
    rescat_source_fits(fits "${SOURCE}" "${OUTPUT}" "${headroom}")
    file(SHA256 "${OUTPUT}" new_hash)
    file(SHA256 "${SOURCE}" old_hash)
    if(fits OR new_hash STREQUAL old_hash)
      file(REMOVE "${OUTPUT}")
    else()
      file(RENAME "${OUTPUT}" "${SOURCE}")
    endif()
  endif()
  file(SHA256 "${DEPFILE}" new_hash)
  # The Makefile generators keep what they read from depfiles in a cache of
  # the target (DEPENDS_CACHE) and add a new depfile's names to it, so that
  # a file removed from the catalog would stay a prerequisite.  Without the
  # cache they read every depfile afresh.
  if(NOT new_hash STREQUAL depfile_hash AND DEFINED DEPENDS_CACHE)
    file(REMOVE "${DEPENDS_CACHE}")
  endif()
  file(WRITE "${RECORD}" "${record}")
endif()

file(TOUCH "${STAMP}")
