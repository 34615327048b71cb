# The build of an embedding DLL on Windows from end to end, under wine:
# rescat.exe -c on a copy of the bundled example, the generated source built
# into a DLL by the cross compiler against the client stand-in (libvtx.dll),
# rescat.exe -s into that DLL, and check_library.exe, which loads it with
# LoadLibraryA and reads every embedded file back by name, byte for byte;
# then rescat-inspect.exe lists the DLL, checks it against the tree and
# extracts every file, which must be the tree's.
#
#   cmake -DRESCAT=<rescat.exe> -DINSPECT=<rescat-inspect.exe> -DCHECK=<check_library.exe>
#         -DEMULATOR=<wine;...> -DCC=<cross C compiler> -DINCLUDE=<include dir>
#         -DIMPLIB=<libvtx.dll.a> -DEXAMPLE=<examples/data> -DWORK=<scratch dir>
#         -P windows_end_to_end.cmake
foreach(name RESCAT INSPECT CHECK EMULATOR CC INCLUDE IMPLIB EXAMPLE WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "windows_end_to_end.cmake: ${name} is not set")
  endif()
endforeach()

set(list "mesg/ nls/*.nlb zencore/zoneinfo")
set(extensions ".msb .nlb .dat")
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXAMPLE}/ DESTINATION ${tree})

# Runs a command in the tree; fails the test unless it ends with status 0.
# Its standard output lands in the variable out.
function(step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${tree}
                  OUTPUT_VARIABLE said ERROR_VARIABLE complained RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed with status ${status}:\n${said}${complained}")
  endif()
  message(STATUS "${what}: done")
  set(out "${said}" PARENT_SCOPE)
endfunction()

# Text the Windows program wrote must carry "\n" line ends only.
function(expect_plain_line_ends what text)
  string(FIND "${text}" "\r" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what} holds a carriage return at byte ${at}")
  endif()
endfunction()

set(ENV{ZENTRA_HOME} ${tree})
step("rescat.exe -c" ${EMULATOR} ${RESCAT} -c ${list} ${extensions})
expect_plain_line_ends("the generated source" "${out}")
file(WRITE ${tree}/vtxei.c "${out}")

# The source as -c wrote it, under the strict warnings as errors (see
# docs/format.md); the DLL exports the accessors that RESCAT_EXPORT marks
# dllexport.
step("the DLL build" ${CC} -shared -std=c17 -static-libgcc -Wall -Wextra -Wpedantic
     -Wmissing-prototypes -Wmissing-declarations -Wstrict-prototypes -Wold-style-definition
     -Wcast-qual -Wcast-align -Wconversion -Wsign-conversion -Wshadow -Wundef -Wredundant-decls
     -Wwrite-strings -Wnested-externs -Werror -I${INCLUDE} vtxei.c ${IMPLIB} -o vtxei.dll)

step("rescat.exe -s" ${EMULATOR} ${RESCAT} -s vtxei.dll ${list} ${extensions})
expect_plain_line_ends("the store report" "${out}")
string(REGEX MATCHALL "\"[^\"\n]*\", size = [0-9]+\n" stored "${out}")
list(LENGTH stored count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "rescat.exe -s stored ${count} files, not the example's 6:\n${out}")
endif()

step("check_library.exe" ${EMULATOR} ${CHECK} vtxei.dll vtxei .)
expect_plain_line_ends("the check" "${out}")
if(NOT out MATCHES "Checked 6 files in vtxei.dll against \\.: all agree\\.")
  message(FATAL_ERROR "check_library.exe did not find every file whole:\n${out}")
endif()
message(STATUS "${out}")

step("rescat-inspect.exe list" ${EMULATOR} ${INSPECT} list vtxei.dll)
expect_plain_line_ends("the listing" "${out}")
foreach(line "state: stored" "files: 6" "create version: 0x01000000")
  string(FIND "${out}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "rescat-inspect.exe list does not say \"${line}\":\n${out}")
  endif()
endforeach()
step("rescat-inspect.exe check" ${EMULATOR} ${INSPECT} check vtxei.dll ${list} ${extensions})
if(NOT out STREQUAL "")
  message(FATAL_ERROR "rescat-inspect.exe check finds differences:\n${out}")
endif()

# Every file taken out again is the tree's.
step("rescat-inspect.exe extract --all" ${EMULATOR} ${INSPECT} extract vtxei.dll --all
     ${WORK}/extracted)
set(files mesg/vtx.msb mesg/zen.msb nls/lang_de.nlb nls/lang_en.nlb zencore/zoneinfo/tzlarge.dat
          zencore/zoneinfo/tzsmall.dat)
foreach(file IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${tree}/${file} ${WORK}/extracted/${file}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "rescat-inspect.exe extracted ${file} other than the tree has it")
  endif()
endforeach()
file(GLOB_RECURSE extracted RELATIVE ${WORK}/extracted ${WORK}/extracted/*)
list(LENGTH extracted count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "rescat-inspect.exe extracted ${count} files, not 6: ${extracted}")
endif()
message(STATUS "rescat-inspect.exe listed, checked and extracted vtxei.dll")
