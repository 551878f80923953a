# korvane_layer(NAME SOURCES a.cpp b.cpp ... [DEPENDS target ...])
#
# Declares the library of one layer, korvane_<NAME>, from the files its folder
# lists. The layer links only what it names under DEPENDS: the layers below
# it and the system libraries it calls. A folder that lists no file yet gives
# an interface library, so the layers above can already link it.
#
# Every .cpp file of the folder must be listed: a file left out would build
# nowhere and fail at link time far from its cause, so configuring stops here
# with its name instead.
# Stops configuring when a .cpp file of the current folder (main.cpp aside)
# is missing from sources.
function(korvane_check_listed)
  file(GLOB on_disk RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM on_disk main.cpp)
  foreach(file ${on_disk})
    if(NOT file IN_LIST ARGN)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
      message(FATAL_ERROR "${folder}/${file} is not listed in ${folder}/CMakeLists.txt")
    endif()
  endforeach()
endfunction()

function(korvane_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  set(target korvane_${name})
  korvane_check_listed(${arg_SOURCES})
  if(arg_SOURCES)
    add_library(${target} STATIC ${arg_SOURCES})
    target_link_libraries(${target} PUBLIC ${arg_DEPENDS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${arg_DEPENDS})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  endif()
endfunction()
