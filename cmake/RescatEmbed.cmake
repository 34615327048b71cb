# rescat_embed: embeds data files into a shared library target at build time.
#
#   rescat_embed(<target> DIRS <entry>... [EXTENSIONS <ext>...] [PREFIX <prefix>]
#                [HOME <dir>] [WORKING_DIRECTORY <dir>] [HEADROOM <value>] [VERIFY]
#                [ALLOW_EMPTY])
#
# <target> is a shared (or module) library made by add_library in the calling
# directory.  The DIRS entries, joined by single spaces, are the directory
# list of both phases; the EXTENSIONS (default .msb .nlb .dat) are joined the
# same way into the extension list.  PREFIX (default vtxei) begins the names of
# the generated array and accessors.  Both phases run in WORKING_DIRECTORY
# (default: the current source directory) with ZENTRA_HOME set to HOME
# (default: WORKING_DIRECTORY); `rescat -c` always looks up the two time zone
# files there, so HOME must hold zencore/zoneinfo/tzsmall.dat and tzlarge.dat.
# Relative directories are taken from the current source directory.  Both
# phases run with RESCAT_STRICT=1, so an entry that catalogs no file, names a
# directory that does not exist or passes over a name fails the build;
# ALLOW_EMPTY runs them without it, and such an entry is a warning or the
# walk's record lines in the log.  HEADROOM (a percentage such as 25%, or
# bytes with an optional K, M or G) is RESCAT_HEADROOM for both phases: the
# array reserves that much beyond the need, and while the number of files
# stays the same and the tree fits, the source is kept, so that a file that
# grows, shrinks or is renamed is one `rescat -s`, without a compile or a
# link.
#
# What the build does, in <binary dir>/rescat/<target>/, every rule of it
# rescat's own (docs/builds.md, "The interface for build steps"):
#   - a step driven by a depfile (create.d: every cataloged file, every
#     directory the walk enumerated, the time zone files and the nearest
#     existing directory above a missing one, as rescat's own RESCAT_DEPFILE
#     writes it) runs `rescat -c` when one of them or the tool changed;
#     rescat replaces <prefix>.c, one of <target>'s sources, and <prefix>.h,
#     the accessors' declarations (whose directory is in <target>'s interface
#     include directories), only when their text changed, keeps the source
#     while the tree fits it (HEADROOM), and touches the step's stamp.  A
#     build that changed nothing runs no step at all;
#   - `rescat -s` fills the library after every link (POST_BUILD), its
#     report in store.txt, and a data step (<target>_rescat_data, which
#     <target> depends on) stores the library as it is after every run of
#     the create step, into a new file that replaces it (RESCAT_REPLACE), so
#     that a program that has it loaded keeps a whole image; rescat stores
#     nothing there when a link is about to follow.  Building <target>, or anything that links it, gives
#     a library that holds the tree, and a data file edited in place costs
#     one `rescat -s`, no compile and no link.  A store that fails or is
#     stopped leaves the library older than its objects, so the next build
#     links and stores it again;
#   - <target>_rescat_store is <target> under the name that earlier
#     versions gave the store;
#   - with VERIFY, every store that stored is followed by `rescat-inspect
#     check` with the same arguments, in the same directory and environment:
#     a library that does not hold the tree fails the step with check's
#     lines and is removed.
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

# Fails when a word of the list named by words looks like a keyword, an
# upper-case word with nothing of a path in it: a misspelt or misplaced
# keyword after DIRS or EXTENSIONS would be taken as an entry.
function(_rescat_embed_no_keywords what words)
  set(keywords DIRS EXTENSIONS PREFIX HOME WORKING_DIRECTORY HEADROOM VERIFY ALLOW_EMPTY)
  foreach(word IN LISTS ${words})
    if(word MATCHES "^[A-Z][A-Z0-9_]*$")
      list(JOIN keywords ", " known)
      _rescat_embed_fail(
        "${what} entry \"${word}\" looks like a keyword, and rescat_embed takes ${known}; "
        "write a directory of that name as ./${word}/")
    endif()
  endforeach()
endfunction()

function(rescat_embed target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "VERIFY;ALLOW_EMPTY" "PREFIX;HOME;WORKING_DIRECTORY;HEADROOM"
                        "DIRS;EXTENSIONS")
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
    if(ARGV${keyword} MATCHES "^(PREFIX|HOME|WORKING_DIRECTORY|HEADROOM)$" AND "${ARGV${i}}" STREQUAL "")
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
  _rescat_embed_no_keywords(DIRS arg_DIRS)
  _rescat_embed_no_keywords(EXTENSIONS arg_EXTENSIONS)
  _rescat_embed_join(dir_list DIRS arg_DIRS)
  _rescat_embed_join(ext_list EXTENSIONS arg_EXTENSIONS)
  _rescat_embed_directory(workdir "${arg_WORKING_DIRECTORY}" "${CMAKE_CURRENT_SOURCE_DIR}")
  _rescat_embed_directory(home "${arg_HOME}" "${workdir}")

  set(step_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/rescat_step.cmake")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/rescat/${target}")
  set(create_stamp "${dir}/create.stamp")
  set(data_stamp "${dir}/data.stamp")
  set(depfile "${dir}/create.d")
  set(source "${dir}/${arg_PREFIX}.c")
  set(header "${dir}/${arg_PREFIX}.h")
  set(report "${dir}/store.txt")
  set(tool "$<TARGET_FILE:rescat::rescat>")
  set(strict "RESCAT_STRICT=1")
  if(arg_ALLOW_EMPTY)
    set(strict "--unset=RESCAT_STRICT")
  endif()
  set(env "${CMAKE_COMMAND}" -E env "${strict}" "ZENTRA_HOME=${home}")
  if(DEFINED arg_HEADROOM)
    # rescat itself checks the value, in both steps.
    list(APPEND env "RESCAT_HEADROOM=${arg_HEADROOM}")
  endif()
  # Every rule of the steps is rescat's own (docs/builds.md): -c writes the
  # source, the header and the depfile only when their text changes, and
  # keeps the source while the tree fits it (RESCAT_SOURCE); -s marks the
  # library unstored by its time until its last write (RESCAT_LIBRARY_TIME)
  # and stores nothing ahead of a link (RESCAT_LINKED_FROM).
  # rescat_step.cmake only carries the store's report and, with VERIFY,
  # runs rescat-inspect check after a store.
  set(step_run "${CMAKE_COMMAND}" "-DREPORT=${report}")
  if(arg_VERIFY)
    list(APPEND step_run "-DCHECK=$<TARGET_FILE:rescat::inspect>")
  endif()
  set(store_arguments "${dir_list}" "${ext_list}")

  file(MAKE_DIRECTORY "${dir}")
  # The Makefile generators keep what they read from depfiles in a cache of
  # the target and add a new depfile's names to it, so a file removed from
  # the tree would stay a prerequisite: the step drops the cache, and the
  # next build reads the depfile afresh.
  set(drop_cache "")
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(drop_cache COMMAND "${CMAKE_COMMAND}" -E rm -f
        "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_rescat_data.dir/compiler_depend.internal")
  endif()
  # CMake reads the depfile and writes it anew for its generator, whose own
  # reader then takes what CMake wrote: rescat spells each name for that
  # pair, and refuses one that the pair cannot carry (docs/builds.md).
  set(depfile_format cmake-ninja)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(depfile_format cmake-makefiles)
  endif()
  # The step runs when a file or directory that the last catalog named
  # changed (rescat's own depfile, whose target is the stamp, which rescat
  # touches after every run that succeeded) or the tool did.
  add_custom_command(OUTPUT "${create_stamp}"
    BYPRODUCTS "${source}" "${header}"
    COMMAND ${env} "RESCAT_SOURCE=${source}" "RESCAT_HEADER=${header}"
            "RESCAT_DEPFILE=${depfile} ${create_stamp}" "RESCAT_DEPFILE_FORMAT=${depfile_format}"
            "${tool}" -c "${dir_list}" "${ext_list}" "${arg_PREFIX}"
    ${drop_cache}
    DEPENDS "${tool}"
    DEPFILE "${depfile}"
    WORKING_DIRECTORY "${workdir}"
    COMMENT "rescat -c: the image of ${target}"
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
  target_sources(${target} PRIVATE "${source}")
  # <prefix>.h, which rescat writes beside the source, declares the
  # accessors for the programs that link the library.
  target_include_directories(${target} INTERFACE "$<BUILD_INTERFACE:${dir}>")
  # Appended rather than through target_link_libraries, which would clash
  # with the signature the caller uses for the target.
  set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES rescat::vtx)
  set_property(TARGET ${target} PROPERTY RESCAT_EMBEDDED TRUE)

  # Every link is stored, and so is every change of the data that needs no
  # link: the data step runs after every run of the create step and stores
  # into the library as it is, before the library's own link step, which
  # then has nothing to do; when a compile and a link follow, rescat leaves
  # the store to the link's (RESCAT_LINKED_FROM).  The data step keeps the
  # library's time (RESCAT_LIBRARY_TIME=link), since the build does not see
  # that step change the library: nothing that links it links again, with or
  # without LINK_DEPENDS_NO_SHARED.  It names the library through a file
  # that CMake writes when it generates the build, since it must not depend
  # on the target that depends on it.
  set(library_file "${dir}/library-$<CONFIG>.txt")
  file(GENERATE OUTPUT "${library_file}" CONTENT "$<TARGET_FILE:${target}>")
  # Both stores keep a state of their own (RESCAT_STATE), one per
  # configuration: the store after a link writes every file, and the data
  # step's store after it only the files that changed.
  set(state "RESCAT_STATE=${dir}/store-$<CONFIG>.state")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${env} RESCAT_LIBRARY_TIME=now "${state}" ${step_run} -P "${step_script}"
            -- "${tool}" -s "$<TARGET_FILE:${target}>" ${store_arguments}
    WORKING_DIRECTORY "${workdir}"
    COMMENT "rescat -s: the files into ${target}"
    VERBATIM
  )
  # The data step stores into a library that a running program or a test
  # may have loaded, so it writes a new file that replaces the library
  # (RESCAT_REPLACE); the link's store fills the file the linker has just
  # made, which nothing has loaded yet, in place.
  add_custom_command(OUTPUT "${data_stamp}"
    COMMAND ${env} RESCAT_LIBRARY_TIME=link "RESCAT_LINKED_FROM=${source}" "${state}"
            RESCAT_REPLACE=1 ${step_run} "-DLIBRARY_FROM=${library_file}" -P "${step_script}"
            -- "${tool}" -s @RESCAT_LIBRARY@ ${store_arguments}
    COMMAND "${CMAKE_COMMAND}" -E touch "${data_stamp}"
    DEPENDS "${create_stamp}" "${step_script}"
    WORKING_DIRECTORY "${workdir}"
    COMMENT "rescat -s: the changed files into ${target}"
    VERBATIM
  )
  # One target holds both steps, the create step first, so that the
  # Makefile generators keep one copy of the create step's depfile.
  add_custom_target(${target}_rescat_data DEPENDS "${data_stamp}")
  add_dependencies(${target} ${target}_rescat_data)
  add_custom_target(${target}_rescat_store)
  add_dependencies(${target}_rescat_store ${target})
endfunction()

cmake_policy(POP)
