# Every include in src/ points down the layers or stays in its own folder:
#   io  <-  editing, synonyms  <-  pipeline  <-  driver  <-  check
#       <-  lsp/rpc  <-  lsp/session  <-  lsp/diagnostics  <-  lsp/features  <-  lsp
#       <-  web, main.cc
# line.h, shared by all, is below them all. A folder below src/lsp/ is a layer of its own;
# the files at src/lsp/ itself tie the server's layers together. Folders not named here are
# not judged.
#
#   cmake -DSOURCE_DIR=<checkout> -P tests/layers/check_includes.cmake
set(rank_io 0)
set(rank_editing 1)
set(rank_synonyms 1)
set(rank_pipeline 2)
set(rank_driver 3)
set(rank_check 4)
set(rank_lsp.rpc 5)
set(rank_lsp.session 6)
set(rank_lsp.diagnostics 7)
set(rank_lsp.features 8)
set(rank_lsp 9)
set(rank_web 10)
set(rank_main 10)

# The layer of a path below src/: its folder, or lsp.<subfolder> below src/lsp/.
function(layer_of path out)
  if(path MATCHES "^lsp/([a-z_]+)/")
    set(${out} "lsp.${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^([a-z_]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cc)
set(faults "")
foreach(file IN LISTS files)
  if(file STREQUAL "main.cc")
    set(layer main)
  else()
    layer_of("${file}" layer)
  endif()
  if(layer STREQUAL "" OR NOT DEFINED rank_${layer})
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${file} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
    layer_of("${included}" target)
    if(target STREQUAL layer OR NOT DEFINED rank_${target})
      continue()
    endif()
    if(NOT rank_${target} LESS rank_${layer})
      string(APPEND faults "\n  src/${file} (${layer}): ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that point up or across the layers:${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files, every include points down")
