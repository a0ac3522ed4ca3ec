# The layers of source/ as the build must hold them, bottom first. Each entry
# names a layer's library, its folders under source/ and one header of its own.
#  - A probe that includes the layer's own header compiles with the library's
#    include directories (its usage requirements).
#  - A probe that includes the header of any layer above it finds no such file.
#  - No file of source/, Windows and POSIX sources included, includes a header
#    of a layer above its own; so no two layers include each other. Every
#    file of source/ is in a layer's folder, but the programs' main blocks in
#    Programs/, which stand above every layer.
# The build's layer libraries must be these, in this order, on these folders.
# Run by ctest: cmake -DCOMPILER=<c++> -DSOURCE=<source/> -DLAYERS=<file the
# build writes> -DWORK=<scratch folder> -P LayerTest.cmake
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

include(${LAYERS})  # BUILT_LAYERS, <library>_FOLDERS, <library>_INCLUDES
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

# Compiles a probe that includes the header with the library's include
# directories; sets <result> to 0 when it compiles, <message> to the errors.
function(probe library header result message)
  set(file ${WORK}/${library}.probe.cpp)
  file(WRITE ${file} "#include \"${header}\"\n")
  set(flags "")
  foreach(folder ${${library}_INCLUDES})
    list(APPEND flags -I${folder})
  endforeach()
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${file}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${message} "${out}${err}" PARENT_SCOPE)
endfunction()

foreach(library ${libraries})
  probe(${library} ${${library}_HEADER} code text)
  if(NOT code EQUAL 0)
    fault("${library} does not compile its own ${${library}_HEADER}:\n${text}")
  endif()
  foreach(above ${libraries})
    if(${above}_INDEX LESS_EQUAL ${library}_INDEX)
      continue()
    endif()
    set(header ${${above}_HEADER})
    probe(${library} ${header} code text)
    if(code EQUAL 0)
      fault("${library} compiles ${header} of ${above}, a layer above it")
    elseif(NOT text MATCHES "${header}: No such file")
      fault("${library} fails on ${header} of ${above} for another reason than not finding it:\n${text}")
    endif()
  endforeach()
endforeach()

# Every header of a layer folder, by the name the sources include it by.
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
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    get_filename_component(name "${included}" NAME)
    if(NOT DEFINED header_layer_${name})
      continue()
    endif()
    set(other ${header_layer_${name}})
    if(${other}_INDEX GREATER ${library}_INDEX)
      file(RELATIVE_PATH relative ${SOURCE} ${file})
      fault("${relative} (${library}) includes ${name} of ${other}, a layer above it")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} layer fault(s)")
endif()
list(LENGTH libraries count)
list(LENGTH layer_files scanned)
message(STATUS "${count} layers hold; ${scanned} sources include no layer above their own")
