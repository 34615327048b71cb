# rescat_embed: embeds data files into a shared library target at build time.
#
#   rescat_embed(<target> DIRS <entry>... [EXTENSIONS <ext>...] [PREFIX <prefix>]
#                [HOME <dir>] [WORKING_DIRECTORY <dir>] [VERIFY])
#
# <target> is a shared (or module) library made by add_library in the calling
# directory.  The DIRS entries, joined by single spaces, are the directory
# list of both phases; the EXTENSIONS (default .msb .nlb .dat) are joined the
# same way into the extension list.  PREFIX (default vtxei) begins the names of
# the generated array and accessors.  Both phases run in WORKING_DIRECTORY
# (default: the current source directory) with ZENTRA_HOME set to HOME
# (default: WORKING_DIRECTORY); `rescat -c` always looks up the two time zone
# files there, so HOME must hold zencore/zoneinfo/tzsmall.dat and tzlarge.dat.
# Relative directories are taken from the current source directory.
#
# What the build does, in <binary dir>/rescat/<target>/:
#   - a step driven by a depfile (create.d: every cataloged file, every
#     directory the walk enumerated and the time zone files, from rescat's
#     own RESCAT_DEPFILE) runs when one of them, the tool or the scripts
#     change; it runs `rescat -c` only when the catalog changed (a file
#     added, removed or resized: record.txt), and replaces <prefix>.c, one
#     of <target>'s sources, only when its text changed, and writes
#     <prefix>.h, the accessors' declarations, whose directory is in
#     <target>'s interface include directories; state.txt (each
#     cataloged file's modification time and size) is rewritten when it
#     changes.  A build that changed nothing runs no step at all;
#   - `rescat -s` fills the library after every link (POST_BUILD), its report
#     in store.txt; a library that cannot be stored is removed;
#   - <target>_rescat_store (part of the default build) stores again when the
#     state changes although nothing relinked, say one file edited in place.
#     A target that must see the data stored in <target> (a test that runs
#     it, say) depends on <target>_rescat_store rather than on <target>;
#   - with VERIFY, every store is followed by `rescat-inspect check` with the
#     same arguments, in the same directory and environment: a library that
#     does not hold the tree fails the step with check's lines and is
#     removed, as a library that cannot be stored is.
include_guard(GLOBAL)

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Fails the configure step with a message that names the function.
macro(_rescat_embed_fail text)
  message(FATAL_ERROR "rescat_embed: ${text}")
endmacro()

# Fails unless target is a shared or module library of the calling directory
# that has no image yet.
function(_rescat_embed_check_target target)
  if(NOT TARGET "${target}")
    _rescat_embed_fail("${target} is not a target")
  endif()
  get_target_property(aliased "${target}" ALIASED_TARGET)
  get_target_property(imported "${target}" IMPORTED)
  get_target_property(type "${target}" TYPE)
  if(aliased OR imported)
    _rescat_embed_fail("${target} is an alias or imported target; name the library itself")
  endif()
  if(NOT type MATCHES "^(SHARED|MODULE)_LIBRARY$")
    _rescat_embed_fail("${target} is a ${type}, not a shared library")
  endif()
  get_target_property(directory "${target}" SOURCE_DIR)
  if(NOT directory STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    _rescat_embed_fail("call it in ${directory}, where ${target} is made")
  endif()
  # The store fills the first image it finds: a second one would never be.
  get_target_property(embedded "${target}" RESCAT_EMBEDDED)
  if(embedded)
    _rescat_embed_fail("${target} holds an image already; a library holds one")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "C" IN_LIST languages)
    _rescat_embed_fail("the generated source is C; enable the C language in project()")
  endif()
endfunction()

# Sets out to the words of the list named by words joined by single spaces;
# fails when the list is empty, or a word is empty or holds a space, which
# would split it in the tool's list.
function(_rescat_embed_join out what words)
  if("${${words}}" STREQUAL "")
    _rescat_embed_fail("${what} names no entry")
  endif()
  foreach(word IN LISTS ${words})
    if(word STREQUAL "" OR word MATCHES " ")
      _rescat_embed_fail(
        "${what} entry \"${word}\" is empty or holds a space, which separates the entries of the list")
    endif()
  endforeach()
  list(JOIN ${words} " " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Sets out to path, absolute from the current source directory, or to fallback
# when path is empty.
function(_rescat_embed_directory out path fallback)
  if(path STREQUAL "")
    set(path "${fallback}")
  endif()
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Sets out to the option that maps the top build directory to "." in what
# the compiler writes (debug information, __FILE__), or to nothing where the
# C compiler has no such option.
function(_rescat_embed_prefix_map out)
  if(NOT DEFINED CACHE{RESCAT_EMBED_HAVE_FILE_PREFIX_MAP})
    include(CheckCCompilerFlag)
    check_c_compiler_flag("-ffile-prefix-map=${CMAKE_BINARY_DIR}=." RESCAT_EMBED_HAVE_FILE_PREFIX_MAP)
  endif()
  set(${out} "" PARENT_SCOPE)
  if(RESCAT_EMBED_HAVE_FILE_PREFIX_MAP)
    set(${out} "-ffile-prefix-map=${CMAKE_BINARY_DIR}=." PARENT_SCOPE)
  endif()
endfunction()

function(rescat_embed target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "VERIFY" "PREFIX;HOME;WORKING_DIRECTORY" "DIRS;EXTENSIONS")
  if(arg_UNPARSED_ARGUMENTS)
    list(JOIN arg_UNPARSED_ARGUMENTS " " unparsed)
    _rescat_embed_fail("unexpected arguments: ${unparsed}")
  endif()
  if(arg_KEYWORDS_MISSING_VALUES)
    list(JOIN arg_KEYWORDS_MISSING_VALUES ", " missing)
    _rescat_embed_fail("no value for ${missing}")
  endif()
  # cmake_parse_arguments takes a single-value keyword with an empty value
  # for no keyword at all.  (RANGE counts down when ARGC is below 3, when
  # there is no such pair anyway.)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last})
    math(EXPR keyword "${i} - 1")
    if(ARGV${keyword} MATCHES "^(PREFIX|HOME|WORKING_DIRECTORY)$" AND "${ARGV${i}}" STREQUAL "")
      _rescat_embed_fail("no value for ${ARGV${keyword}}")
    endif()
  endforeach()
  _rescat_embed_check_target("${target}")
  if(arg_VERIFY AND NOT TARGET rescat::inspect)
    _rescat_embed_fail("VERIFY needs rescat-inspect (the target rescat::inspect), which is not there")
  endif()
  if(NOT DEFINED arg_EXTENSIONS)
    set(arg_EXTENSIONS .msb .nlb .dat)
  endif()
  if(NOT DEFINED arg_PREFIX)
    set(arg_PREFIX vtxei)
  endif()
  # The prefix goes into the C names as it stands.
  if(NOT arg_PREFIX MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    _rescat_embed_fail("PREFIX \"${arg_PREFIX}\" does not begin a C identifier")
  endif()
  _rescat_embed_join(dir_list DIRS arg_DIRS)
  _rescat_embed_join(ext_list EXTENSIONS arg_EXTENSIONS)
  _rescat_embed_directory(workdir "${arg_WORKING_DIRECTORY}" "${CMAKE_CURRENT_SOURCE_DIR}")
  _rescat_embed_directory(home "${arg_HOME}" "${workdir}")

  set(scripts "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/rescat/${target}")
  set(state "${dir}/state.txt")
  set(create_stamp "${dir}/create.stamp")
  set(depfile "${dir}/create.d")
  set(source "${dir}/${arg_PREFIX}.c")
  set(header "${dir}/${arg_PREFIX}.h")
  set(stamp "${dir}/store.stamp")
  set(tool "$<TARGET_FILE:rescat::rescat>")
  set(env "${CMAKE_COMMAND}" -E env "ZENTRA_HOME=${home}")
  set(library "$<TARGET_FILE:${target}>")
  set(store_run
      ${env} "${CMAKE_COMMAND}" "-DOUTPUT=${dir}/store.txt" "-DREMOVE_ON_FAILURE=${library}"
      "-DSTAMP=${stamp}" "-DSTATE=${state}")
  if(arg_VERIFY)
    list(APPEND store_run "-DVERIFY=$<TARGET_FILE:rescat::inspect>")
  endif()
  set(store_command -- "${tool}" -s "${library}" "${dir_list}" "${ext_list}")

  file(MAKE_DIRECTORY "${dir}")
  set(depends_cache "")
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(depends_cache
        "-DDEPENDS_CACHE=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/compiler_depend.internal")
  endif()
  # The step runs when a file or directory that the last catalog named
  # changed (the depfile), and runs `rescat -c` only when the catalog did.
  add_custom_command(OUTPUT "${create_stamp}"
    BYPRODUCTS "${source}" "${state}" "${header}"
    COMMAND ${env} "RESCAT_HEADER=${header}" "${CMAKE_COMMAND}" "-DSOURCE=${source}" "-DRECORD=${dir}/record.txt"
            "-DSTATE=${state}" "-DDEPFILE=${depfile}" "-DSTAMP=${create_stamp}" "-DTOOL=${tool}"
            ${depends_cache}
            -P "${scripts}/rescat_create.cmake" -- "${tool}" -c "${dir_list}" "${ext_list}" "${arg_PREFIX}"
    DEPENDS "${tool}" "${scripts}/rescat_create.cmake" "${scripts}/rescat_run.cmake"
            "${scripts}/rescat_command.cmake"
    DEPFILE "${depfile}"
    WORKING_DIRECTORY "${workdir}"
    COMMENT "rescat: the image of ${target}"
    VERBATIM
  )
  # The source is C99 and compiles as such (it is valid C up to C23 as well)
  # whatever standard the project asks of its own sources; the option comes
  # after the target's.  On x86-64 it takes the medium code model, which puts
  # the array in a large data section: without it no linker can place an
  # array past 2 GiB together with what the code reaches by 32-bit offsets.
  # Below that it costs nothing measurable (16 bytes of code, the same time
  # per lookup), so it is always on.
  set(gnu_like "$<C_COMPILER_ID:GNU,Clang,AppleClang>")
  set(options "$<${gnu_like}:-std=c99>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 8
     AND NOT WIN32 AND NOT APPLE)
    list(APPEND options "$<${gnu_like}:-mcmodel=medium>")
  endif()
  # The build directory mapped away, where the compiler can, so that the
  # library comes out byte for byte the same from any build directory.
  _rescat_embed_prefix_map(prefix_map)
  list(APPEND options ${prefix_map})
  set_source_files_properties("${source}" PROPERTIES LANGUAGE C COMPILE_OPTIONS "${options}")
  target_sources(${target} PRIVATE "${source}" "${create_stamp}")
  # <prefix>.h, which rescat writes beside the source, declares the
  # accessors for the programs that link the library.
  target_include_directories(${target} INTERFACE "$<BUILD_INTERFACE:${dir}>")
  # Appended rather than through target_link_libraries, which would clash
  # with the signature the caller uses for the target.
  set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES rescat::vtx)
  set_property(TARGET ${target} PROPERTY RESCAT_EMBEDDED TRUE)

  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${store_run} -DFORCE=ON -P "${scripts}/rescat_store.cmake" ${store_command}
    WORKING_DIRECTORY "${workdir}"
    COMMENT "rescat -s: the files into ${target}"
    VERBATIM
  )
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${store_run} -P "${scripts}/rescat_store.cmake" ${store_command}
    DEPENDS ${target} "${state}" "${scripts}/rescat_store.cmake" "${scripts}/rescat_run.cmake"
            "${scripts}/rescat_command.cmake"
    WORKING_DIRECTORY "${workdir}"
    COMMENT "rescat -s: the changed files into ${target}"
    VERBATIM
  )
  get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
  set(all ALL)
  if(excluded)
    set(all "")
  endif()
  add_custom_target(${target}_rescat_store ${all} DEPENDS "${stamp}")
  add_dependencies(${target}_rescat_store ${target})
endfunction()

cmake_policy(POP)
