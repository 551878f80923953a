# Reads every #include of src/ against the layer order that HACKING.md states:
#   order: core < engine < store | formats < ...      ("|" joins siblings)
#   Qt from: chartview
#   libraries of every layer: unistd.h sys/* ...
#   libraries of store: sqlite3.h
# A file may include its own folder and the layers ranked below its own, never
# a sibling or a layer above; Qt headers only from the "Qt from" layer up. An
# include in angle brackets that is not of the C or C++ standard library must
# be listed for the file's layer (or for every layer): a name, or a prefix
# ending in "*". The names of the SQLite C API appear only in the files of
# sqlite_api_files, the store's wrapper of it.
# Run as: cmake -DSOURCE_DIR=<checkout> -P layers.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${SOURCE_DIR}/HACKING.md order_line REGEX "^order: ")
file(STRINGS ${SOURCE_DIR}/HACKING.md qt_line REGEX "^Qt from: ")
file(STRINGS ${SOURCE_DIR}/HACKING.md library_lines REGEX "^libraries of [a-z ]+:")
if(NOT order_line OR NOT qt_line)
  message(FATAL_ERROR "HACKING.md states no layer order (lines \"order: ...\" and \"Qt from: ...\")")
endif()

string(REGEX REPLACE "^order: " "" order "${order_line}")
string(REPLACE "<" ";" ranks "${order}")
set(rank 0)
foreach(group ${ranks})
  string(REPLACE "|" ";" members "${group}")
  foreach(member ${members})
    string(STRIP "${member}" member)
    set(rank_${member} ${rank})
    list(APPEND known ${member})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
string(REGEX REPLACE "^Qt from: *" "" qt_layer "${qt_line}")
string(STRIP "${qt_layer}" qt_layer)
set(qt_rank ${rank_${qt_layer}})

set(sqlite_api_files
  src/store/uiesqlite.h
  src/store/uiesqlite.cpp
)

# The C library's headers; a C++ library header has no extension and starts
# in lower case (<string>, <cstdio>), where Qt's start in upper case.
set(c_headers assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h
  locale.h math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h
  stdio.h stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h)

set(faults)
foreach(line ${library_lines})
  string(REGEX MATCH "^libraries of ([a-z ]+):(.*)$" _ "${line}")
  set(owner ${CMAKE_MATCH_1})
  separate_arguments(entries UNIX_COMMAND "${CMAKE_MATCH_2}")
  if(owner STREQUAL "every layer")
    set(owner every)
  elseif(NOT owner IN_LIST known)
    list(APPEND faults "HACKING.md: \"${line}\" names no layer of the order")
    continue()
  endif()
  set(libraries_${owner} ${entries})
  set(listed_${owner} TRUE)
endforeach()
foreach(layer ${known})
  if(NOT listed_${layer})
    list(APPEND faults "HACKING.md: no line \"libraries of ${layer}:\" for the layer ${layer}")
  endif()
endforeach()

# True in ${out} when header is an entry of the list: the same name, or a
# name that begins with an entry's text before its "*".
function(header_listed header entries out)
  foreach(entry ${entries})
    if(entry MATCHES "^(.*)\\*$")
      string(FIND "${header}" "${CMAKE_MATCH_1}" at)
      if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    elseif(header STREQUAL entry)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

file(GLOB folders RELATIVE ${SOURCE_DIR}/src LIST_DIRECTORIES true ${SOURCE_DIR}/src/*)
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST known)
    list(APPEND faults "src/${folder}: a folder that the layer order of HACKING.md does not name")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/${folder}/*.h
    ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z]+)/")
        set(target ${CMAKE_MATCH_1})
        if(NOT target IN_LIST known)
          list(APPEND faults "${file}: ${line} (no layer called ${target})")
        elseif(NOT target STREQUAL folder AND NOT rank_${target} LESS rank_${folder})
          list(APPEND faults "${file}: ${line} (${folder} may not include ${target})")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "^Q" AND rank_${folder} LESS qt_rank)
          list(APPEND faults "${file}: ${line} (no Qt below ${qt_layer})")
        endif()
        if(header MATCHES "^[a-z_]+$" OR header IN_LIST c_headers)
          continue()
        endif()
        header_listed("${header}" "${libraries_${folder}};${libraries_every}" listed)
        if(NOT listed)
          list(APPEND faults "${file}: ${line} (HACKING.md lists no ${header} for ${folder})")
        endif()
      endif()
    endforeach()
    file(STRINGS ${SOURCE_DIR}/${file} api_lines REGEX "sqlite3_")
    if(api_lines AND NOT file IN_LIST sqlite_api_files)
      list(GET api_lines 0 first)
      string(STRIP "${first}" first)
      list(APPEND faults "${file}: ${first} (only the store's SQLite wrapper uses the SQLite C API)")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the layer order and the libraries of the layers:\n  ${text}")
endif()
message(STATUS "every include of src/ follows the order ${order} and the libraries of each layer")
