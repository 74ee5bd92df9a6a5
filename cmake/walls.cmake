# Walls between the parts of the tree: a walled target's only include path is a folder of the
# build holding links to what it may see, so an include across a wall fails to compile, and
# every build scans its folders (include_walls.cmake) for what a path cannot refuse.
#   hypercube_wall(TARGET FOLDERS <own folders> SEES <files or folders/> [LIBRARIES])
# Paths are relative to src/. The rules are kept in HYPERCUBE_WALL_<TARGET> for the tests.
function(hypercube_wall target)
  cmake_parse_arguments(PARSE_ARGV 1 wall "LIBRARIES" "" "FOLDERS;SEES")
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(view ${PROJECT_BINARY_DIR}/src/views/${target})
  file(REMOVE_RECURSE ${view})
  set(scanned "")
  foreach(entry IN LISTS wall_FOLDERS wall_SEES)
    string(REGEX REPLACE "/$" "" path "${entry}")
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${view}/${path})
      file(CREATE_LINK ${src}/${path} ${view}/${path} SYMBOLIC)
    endif()
  endforeach()
  foreach(folder IN LISTS wall_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${src}/${folder}/*.cpp ${src}/${folder}/*.hpp)
    list(APPEND scanned ${found})
  endforeach()
  target_include_directories(${target} PRIVATE ${view})

  list(JOIN wall_FOLDERS "|" folders)
  list(JOIN wall_SEES "|" sees)
  if(wall_LIBRARIES)
    set(libraries ON)
  else()
    set(libraries OFF)
  endif()
  set(rules -DFOLDERS=${folders} -DSEES=${sees} -DLIBRARIES=${libraries} -DWHO=${target})
  set(HYPERCUBE_WALL_${target} ${rules} CACHE INTERNAL "What ${target} may include")
  set(stamp ${PROJECT_BINARY_DIR}/src/views/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${src} ${rules} -P ${PROJECT_SOURCE_DIR}/cmake/include_walls.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${scanned} ${PROJECT_SOURCE_DIR}/cmake/include_walls.cmake
    COMMENT "Checking what ${target} includes" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR}/src APPEND PROPERTY HYPERCUBE_WALLED ${target})
endfunction()
