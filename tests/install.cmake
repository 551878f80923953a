# Installs the build into a fresh prefix and runs the installed korvane-cli:
# the programs, the desktop entry and every size of the icon must be there,
# and the installed tool must list the same formats as the one in the build.
# Run as: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DCLI=<korvane-cli>
#               -DGUI=ON|OFF -P install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(expected bin/korvane-cli)
if(GUI)
  list(APPEND expected bin/korvane share/applications/korvane.desktop)
  foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/korvane.png)
  endforeach()
endif()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${PREFIX}/${file}")
  endif()
endforeach()
if(GUI)
  file(STRINGS ${PREFIX}/share/applications/korvane.desktop entry)
  foreach(line "Exec=korvane" "Icon=korvane" "Type=Application")
    if(NOT line IN_LIST entry)
      message(FATAL_ERROR "korvane.desktop lacks the line ${line}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${PREFIX}/bin/korvane-cli formats
  RESULT_VARIABLE status OUTPUT_VARIABLE installed ERROR_VARIABLE errors)
execute_process(COMMAND ${CLI} formats OUTPUT_VARIABLE built)
if(NOT status EQUAL 0 OR installed STREQUAL "" OR NOT installed STREQUAL built)
  message(FATAL_ERROR "the installed korvane-cli formats gave (status ${status}):\n"
    "${installed}${errors}\nthe built one:\n${built}")
endif()
file(REMOVE_RECURSE ${PREFIX})
