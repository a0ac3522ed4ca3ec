# The program's Windows resources (resources/Pellu.rc: the version resource,
# the manifest with the supported systems and per-monitor DPI awareness, and
# the icon "MAINICON"), for
# every win64 executable that makes windows: kova_add_resources(target).
set(KOVA_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)

# The program's version as Pellu.Version.h, generated from the project's
# version: the version resource includes it, and the native build answers it
# for the resource it lacks. Whoever includes it links kova_program_version.
set(KOVA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${KOVA_RESOURCE_DIR}/Pellu.Version.h.in ${KOVA_GENERATED_DIR}/Pellu.Version.h @ONLY)
add_library(kova_program_version INTERFACE)
target_include_directories(kova_program_version INTERFACE ${KOVA_GENERATED_DIR})

function(kova_add_resources target)
  if(NOT WIN32)
    return()
  endif()
  target_sources(${target} PRIVATE ${KOVA_RESOURCE_DIR}/Pellu.rc)
  # windres looks for the manifest and the version header the .rc names in the
  # include folders.
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${KOVA_RESOURCE_DIR}>
                                               $<$<COMPILE_LANGUAGE:RC>:${KOVA_GENERATED_DIR}>)
  set_property(SOURCE ${KOVA_RESOURCE_DIR}/Pellu.rc PROPERTY OBJECT_DEPENDS ${KOVA_RESOURCE_DIR}/Pellu.manifest
                                                                   ${KOVA_RESOURCE_DIR}/Pellu.ico
                                                                   ${KOVA_GENERATED_DIR}/Pellu.Version.h)
endfunction()
