# Catalogs a directory list for rescat_embed and records what the build
# phases depend on, rewriting each record only when it changed:
#
#   cmake -DLISTING=<file> -DSTATE=<file> -P rescat_listing.cmake -- <rescat> -d <dir list> [<ext list>]
#
# <LISTING> holds the command, the catalog that `rescat -d` prints (every
# path and size) and ZEN_TZFILE, which names a time zone file in the source:
# all that the generated source depends on.  <STATE> holds the listing and
# each cataloged file's modification time and size, so that it changes
# whenever a file does, even when the generated source would not.  Paths are
# taken from the current directory, where the build phases open them.
#
# When `rescat -d` fails, the step fails with its output, as rescat_run.cmake
# does, and neither record changes.
foreach(name LISTING STATE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "rescat_listing.cmake: ${name} is not set")
  endif()
endforeach()

set(OUTPUT "${LISTING}.catalog")
include("${CMAKE_CURRENT_LIST_DIR}/rescat_run.cmake")
file(READ "${OUTPUT}" catalog)
file(REMOVE "${OUTPUT}")

# Replaces file with text unless it holds text already, so that its time only
# moves when its contents do.
function(rescat_write_if_different file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}.part" "${text}")
  file(RENAME "${file}.part" "${file}")
endfunction()

list(JOIN command " " shown)
set(listing "command: ${shown}\nZEN_TZFILE=$ENV{ZEN_TZFILE}\n${catalog}")

# A catalog line is "<index> :<size> <path>", both numbers left-aligned in
# ten columns; diagnostic lines do not look like that.
set(state "${listing}\nfiles:\n")
string(REGEX MATCHALL "[^\n]+" lines "${catalog}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9]+ *:[0-9]+ +(.+)$")
    continue()
  endif()
  string(REPLACE "\\" "/" path "${CMAKE_MATCH_1}")
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  if(EXISTS "${path}")
    file(TIMESTAMP "${path}" time "%Y-%m-%dT%H:%M:%S.%f" UTC)
    file(SIZE "${path}" size)
    string(APPEND state "${time} ${size} ${path}\n")
  else()
    string(APPEND state "missing ${path}\n")
  endif()
endforeach()

rescat_write_if_different("${LISTING}" "${listing}")
rescat_write_if_different("${STATE}" "${state}")
