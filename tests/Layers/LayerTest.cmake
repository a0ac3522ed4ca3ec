# The layers of source/ as the build must hold them, bottom first. Each entry
# names a layer's library, its folders under source/ and one header of its own;
# a layer may also link SQLite. A layer's link set is what its
# library links, directly or through the libraries it links.
#  - A probe preprocessed with the library's include directories (its usage
#    requirements) finds the layer's own header and all it includes, and the
#    header of no layer outside the link set: the include directories do not
#    leak. (The build compiles the headers; finding them is what is probed.)
#  - No file of source/, Windows and POSIX sources included, includes a header
#    of a library outside its layer's link set, nor of a layer above its own;
#    no layer links a layer above it, nor a library none of its files include.
#    Every file of source/ is in a layer's folder, but the programs' main
#    blocks in Programs/, which stand above every layer.
# The build's layer libraries must be these, in this order, on these folders.
# Run by ctest: cmake -DCOMPILER=<c++> -DSOURCE=<source/> -DLAYERS=<file the
# build writes> -DWORK=<scratch folder> -P LayerTest.cmake
cmake_minimum_required(VERSION 3.25)
set(kova_layer_table
  "kova_platform|Kova/Platform|Kova.Platform.Strings.h"
  "kova_zorit|Zorit|zorit.tracking.h"
  "kova_core|Kova/Core|Kova.Core.Component.h"
  "kova_dev|Kova/Dev|Kova.Dev.Logger.h"
  "kova_net|Kova/Net|Kova.Net.REST.Client.h"
  "kova_storage_files|Kova/Storage/Files|Kova.Storage.h"
  "kova_zorit_reports|Zorit/Reports|zorit.sdk.h"
  "kova_storage_data|Kova/Storage/Data|Kova.Storage.Data.Database.h"
  "kova_srs|Kova/Services/SRS|Kova.SRS.Service.h"
  "kova_media|Kova/Media|Kova.Media.AudioPlayer.h"
  "kova_view|Kova/View,Kova/View/Controls|Kova.View.Stage.h"
  "kova_animations|Kova/Animations|Kova.Animations.Backend.h"
  "kova_navigation|Kova/Navigation|Kova.Navigation.Manager.h"
  "kova_runtime|Kova/Runtime|Kova.Runtime.h"
  "quillo|Quillo,Quillo/Screens|Quillo.Globals.h")

include(${LAYERS})  # BUILT_LAYERS, <library>_FOLDERS, _INCLUDES, _LINKS, _LINKED
file(MAKE_DIRECTORY ${WORK})
set(faults 0)
macro(fault text)
  message(SEND_ERROR "${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

set(libraries "")
set(index 0)
foreach(entry ${kova_layer_table})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 library)
  list(GET fields 1 folders)
  list(GET fields 2 header)
  string(REPLACE "," ";" folders "${folders}")
  list(APPEND libraries ${library})
  set(${library}_TABLE_FOLDERS ${folders})
  set(${library}_HEADER ${header})
  set(${library}_INDEX ${index})
  math(EXPR index "${index} + 1")
endforeach()

if(NOT "${BUILT_LAYERS}" STREQUAL "${libraries}")
  fault("the build's layers are \"${BUILT_LAYERS}\", not \"${libraries}\"")
endif()
foreach(library ${libraries})
  set(built "")
  foreach(folder ${${library}_FOLDERS})
    file(RELATIVE_PATH relative ${SOURCE} ${folder})
    list(APPEND built ${relative})
  endforeach()
  if(NOT "${built}" STREQUAL "${${library}_TABLE_FOLDERS}")
    fault("${library} is built from \"${built}\", not \"${${library}_TABLE_FOLDERS}\"")
  endif()
endforeach()

# One probe per library, preprocessed with its include directories: it
# includes the library's own header and asks for the header of every layer
# outside its link set, which must not be found.
foreach(library ${libraries})
  set(file ${WORK}/${library}.probe.cpp)
  set(probe "#include \"${${library}_HEADER}\"\n")
  set(outside "")
  foreach(other ${libraries})
    if(other STREQUAL library OR other IN_LIST ${library}_LINKED)
      continue()
    endif()
    list(APPEND outside ${other})
    string(APPEND probe "#if __has_include(\"${${other}_HEADER}\")\n#error found ${other}\n#endif\n")
  endforeach()
  file(WRITE ${file} "${probe}")
  set(flags "")
  foreach(folder ${${library}_INCLUDES})
    list(APPEND flags -I${folder})
  endforeach()
  execute_process(COMMAND ${COMPILER} -std=c++20 -E ${flags} ${file}
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE text)
  if(code EQUAL 0)
    continue()
  endif()
  set(understood 0)
  foreach(other ${outside})
    if(text MATCHES "#error found ${other}\n")
      fault("${library} finds ${${other}_HEADER} of ${other}, which it does not link")
      math(EXPR understood "${understood} + 1")
    endif()
  endforeach()
  string(REGEX MATCHALL "error:" errors "${text}")
  list(LENGTH errors count)
  if(count GREATER understood)
    fault("${library} does not find all of its own ${${library}_HEADER}:\n${text}")
  endif()
endforeach()

# Every file of a layer folder, by the name the sources include it by.
set(layer_files "")
foreach(library ${libraries})
  foreach(folder ${${library}_TABLE_FOLDERS})
    file(GLOB files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
    foreach(file ${files})
      list(APPEND layer_files ${file})
      set(file_layer_${file} ${library})
      get_filename_component(name ${file} NAME)
      if(DEFINED header_layer_${name})
        fault("${name} is in ${header_layer_${name}} and in ${library}")
      endif()
      set(header_layer_${name} ${library})
    endforeach()
  endforeach()
endforeach()
set(header_layer_sqlite3.h kova_sqlite)

# Programs/ holds the programs' main blocks, above every layer.
file(GLOB_RECURSE all_files ${SOURCE}/*.h ${SOURCE}/*.cpp)
list(FILTER all_files EXCLUDE REGEX "^${SOURCE}/Programs/")
foreach(file ${all_files})
  if(NOT DEFINED file_layer_${file})
    file(RELATIVE_PATH relative ${SOURCE} ${file})
    fault("${relative} is in no layer's folder")
  endif()
endforeach()

foreach(file ${layer_files})
  set(library ${file_layer_${file}})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
    get_filename_component(name "${included}" NAME)
    if(NOT DEFINED header_layer_${name})
      continue()
    endif()
    set(other ${header_layer_${name}})
    if(other STREQUAL library)
      continue()
    endif()
    list(APPEND ${library}_INCLUDED ${other})
    file(RELATIVE_PATH relative ${SOURCE} ${file})
    if(DEFINED ${other}_INDEX AND ${other}_INDEX GREATER ${library}_INDEX)
      fault("${relative} (${library}) includes ${name} of ${other}, a layer above it")
    elseif(NOT other IN_LIST ${library}_LINKED)
      fault("${relative} (${library}) includes ${name} of ${other}, which ${library} does not link")
    endif()
  endforeach()
endforeach()

foreach(library ${libraries})
  foreach(other ${${library}_LINKS})
    if(DEFINED ${other}_INDEX AND ${other}_INDEX GREATER ${library}_INDEX)
      fault("${library} links ${other}, a layer above it")
    elseif(NOT other IN_LIST ${library}_INCLUDED)
      fault("${library} links ${other}, though none of its files includes a header of it")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} layer fault(s)")
endif()
list(LENGTH libraries count)
list(LENGTH layer_files scanned)
message(STATUS "${count} layers hold; ${scanned} sources include only what their layer links")
