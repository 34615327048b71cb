# The layers' include roots, which let the compiler hold the layer order.
#
# Every file names the headers it includes from src/ ("catalog/walk.h").  A
# layer's target is not given src/ itself but a root of its own in the build
# tree, layers/<name>/, which holds one symbolic link for its own directory
# and one for each layer below it, and nothing else.  A quoted include of a
# higher layer's header then finds no file and the compile fails.  (An
# include that climbs out with "../" would go around the root; .ci/layers
# refuses those.)  The tests and the fuzz targets see every layer:
# rescat_every_layer gives them src/ as it is.
#
# The links are made at configure time and point into the source tree, so
# an edited header is the file the build sees.

# The layers, lowest first; the programs (rescat, inspect) sit side by side
# above the driver.
set(RESCAT_LAYERS host diagnostics catalog image driver)

# rescat_layer_root(<target> <layer>): <target> compiles the sources of
# src/<layer> and sees only src/<layer> and the layers below it (for a
# program, every layer of RESCAT_LAYERS).
function(rescat_layer_root target layer)
  set(seen)
  foreach(below IN LISTS RESCAT_LAYERS)
    if(below STREQUAL layer)
      break()
    endif()
    list(APPEND seen ${below})
  endforeach()
  list(APPEND seen ${layer})
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  # A link left from an older layout goes; file(REMOVE) takes the link
  # itself, never what it points to.
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(name IN LISTS present)
    if(NOT name IN_LIST seen)
      file(REMOVE ${root}/${name})
    endif()
  endforeach()
  foreach(name IN LISTS seen)
    if(NOT IS_SYMLINK ${root}/${name})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# Every layer, for the tests, the test kit and the fuzz targets.
add_library(rescat_every_layer INTERFACE)
target_include_directories(rescat_every_layer INTERFACE ${PROJECT_SOURCE_DIR}/src)
