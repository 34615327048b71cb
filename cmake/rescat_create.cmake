# Runs `rescat -c` for rescat_embed when the catalog may have changed, and
# records what the build watches:
#
#   cmake -DSOURCE=<file> -DRECORD=<file> -DSTATE=<file> -DDEPFILE=<file> -DSTAMP=<file>
#         -DTOOL=<rescat> [-DDEPENDS_CACHE=<file>] -P rescat_create.cmake -- <rescat> -c <dir list> [<ext list> [<prefix>]]
#
# The build runs this step when a file or directory of the last catalog, one
# of the time zone files, the tool or this script changed: <DEPFILE> names
# them all.  <RECORD> holds what the last `rescat -c` depended on: its
# command, the environment it read, each cataloged file's size and the names
# in each directory the walk enumerated.  When all of it is unchanged (a file
# edited within its size), rescat does not run and <SOURCE> keeps its time.
# Otherwise rescat writes the source and its own depfile (RESCAT_DEPFILE);
# the source replaces <SOURCE> only when its text changed, so that a build
# tool that checks outputs again (Ninja) compiles nothing.
#
# <STATE> holds every cataloged file's modification time and size and is
# rewritten only when it changes: the store step watches it.  <STAMP> is
# touched at the end.  Paths are taken from the current directory, where
# the build phases run.
foreach(name SOURCE RECORD STATE DEPFILE STAMP TOOL)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "rescat_create.cmake: ${name} is not set")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/rescat_command.cmake")
rescat_command_after_separator(command)

# Replaces file with text unless it holds text already, so that its time only
# moves when its contents do; changed (when given) says whether it did.
function(rescat_write_if_different file text)
  set(changed FALSE)
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT EXISTS "${file}" OR NOT old STREQUAL text)
    file(WRITE "${file}.part" "${text}")
    file(RENAME "${file}.part" "${file}")
    set(changed TRUE)
  endif()
  if(ARGC GREATER 2)
    set(${ARGV2} ${changed} PARENT_SCOPE)
  endif()
endfunction()

# The names in directory, one text: a file added or removed changes it.
function(rescat_directory_names out directory)
  cmake_path(ABSOLUTE_PATH directory BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  file(GLOB names LIST_DIRECTORIES true RELATIVE "${directory}" "${directory}/*")
  list(SORT names)
  string(SHA1 hash "${names}")
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# A name as a depfile spells it for CMake's reader.
function(rescat_make_name out name)
  string(REPLACE "$" "$$" name "${name}")
  string(REGEX REPLACE "([ #])" "\\\\\\1" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

file(TIMESTAMP "${TOOL}" tool_time "%Y-%m-%dT%H:%M:%S" UTC)
list(JOIN command " " shown)
set(key "command: ${shown}\ntool: ${tool_time}\nZENTRA_HOME=$ENV{ZENTRA_HOME}\nZEN_TZFILE=$ENV{ZEN_TZFILE}\n")

# What the last run depended on, checked line by line: "file <size> <path>",
# "directory <hash> <path>".
set(current FALSE)
if(EXISTS "${RECORD}" AND EXISTS "${SOURCE}" AND ("$ENV{RESCAT_HEADER}" STREQUAL "" OR EXISTS "$ENV{RESCAT_HEADER}"))
  file(READ "${RECORD}" record)
  string(LENGTH "${key}" key_length)
  string(SUBSTRING "${record}" 0 ${key_length} recorded_key)
  if(recorded_key STREQUAL key)
    set(current TRUE)
    string(SUBSTRING "${record}" ${key_length} -1 rest)
    string(REGEX MATCHALL "[^\n]+" lines "${rest}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^file ([0-9]+) (.+)$")
        set(path "${CMAKE_MATCH_2}")
        set(size "${CMAKE_MATCH_1}")
        if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
          set(current FALSE)
          break()
        endif()
        file(SIZE "${path}" now)
        if(NOT now EQUAL size)
          set(current FALSE)
          break()
        endif()
      elseif(line MATCHES "^directory ([0-9a-f]+) (.+)$")
        set(hash "${CMAKE_MATCH_1}")
        set(path "${CMAKE_MATCH_2}")
        if(NOT IS_DIRECTORY "${path}")
          set(current FALSE)
          break()
        endif()
        rescat_directory_names(now "${path}")
        if(NOT now STREQUAL hash)
          set(current FALSE)
          break()
        endif()
      endif()
    endforeach()
  endif()
endif()

if(NOT current)
  # The source through rescat_run.cmake, which keeps SOURCE when the text is
  # the same; rescat's own depfile beside it.
  set(raw "${RECORD}.d")
  # Gone until the run succeeds, so that a failed run is tried again.
  file(REMOVE "${raw}" "${STAMP}")
  set(ENV{RESCAT_DEPFILE} "${raw} ${SOURCE}")
  set(OUTPUT "${SOURCE}")
  set(IF_DIFFERENT ON)
  set(REMOVE_ON_FAILURE "${RECORD}")
  include("${CMAKE_CURRENT_LIST_DIR}/rescat_run.cmake")
  unset(ENV{RESCAT_DEPFILE})

  # The names of the empty rules that follow the first rule, read back.
  file(READ "${raw}" depfile)
  string(FIND "${depfile}" "\n\n" start)
  set(names)
  if(start GREATER_EQUAL 0)
    string(SUBSTRING "${depfile}" ${start} -1 rules)
    string(REGEX MATCHALL "\n[^\n]+:\n" lines "${rules}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^\n(.+):\n$" "\\1" name "${line}")
      string(REPLACE "$$" "$" name "${name}")
      string(REGEX REPLACE "\\\\([ #:])" "\\1" name "${name}")
      list(APPEND names "${name}")
    endforeach()
  endif()
  set(record "${key}")
  foreach(name IN LISTS names)
    if(IS_DIRECTORY "${name}")
      rescat_directory_names(hash "${name}")
      string(APPEND record "directory ${hash} ${name}\n")
    elseif(EXISTS "${name}")
      file(SIZE "${name}" size)
      string(APPEND record "file ${size} ${name}\n")
    endif()
  endforeach()
  rescat_write_if_different("${RECORD}" "${record}")
endif()

# The build's depfile: every name of the record, absolute, for the stamp.
file(READ "${RECORD}" record)
string(REGEX MATCHALL "(file|directory) [0-9a-f]+ [^\n]+" lines "${record}")
rescat_make_name(target "${STAMP}")
set(rule "${target}:")
set(state "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[a-z]+ [0-9a-f]+ " "" path "${line}")
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  rescat_make_name(name "${path}")
  string(APPEND rule " \\\n  ${name}")
  if(line MATCHES "^file" AND EXISTS "${path}")
    file(TIMESTAMP "${path}" time "%Y-%m-%dT%H:%M:%S.%f" UTC)
    file(SIZE "${path}" size)
    string(APPEND state "${time} ${size} ${path}\n")
  endif()
endforeach()
rescat_write_if_different("${DEPFILE}" "${rule}\n" depfile_changed)
# The Makefile generators keep what they read from depfiles in a cache of
# the target (DEPENDS_CACHE) and add a new depfile's names to it, so that a
# file removed from the catalog would stay a prerequisite.  Without the
# cache they read every depfile afresh.
if(depfile_changed AND DEFINED DEPENDS_CACHE)
  file(REMOVE "${DEPENDS_CACHE}")
endif()
rescat_write_if_different("${STATE}" "${state}")
file(TOUCH "${STAMP}")
