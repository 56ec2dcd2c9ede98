# Each layer's headers are included as "<layer>/<file>.h" through an include root of the build tree
# that holds one link, to that layer's own directory. The root is a public include directory of the
# layer's target, so a target sees the headers of the layers it links and of no other: an upward
# include does not compile.
function(layer_headers target layer)
  set(root ${CMAKE_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
