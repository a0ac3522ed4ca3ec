# The program's Windows resources (resources/Pellu.rc: the version resource,
# the manifest with the supported systems and per-monitor DPI awareness, and
# the icon "MAINICON"), for
# every win64 executable that makes windows: kova_add_resources(target).
set(KOVA_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)

function(kova_add_resources target)
  if(NOT WIN32)
    return()
  endif()
  target_sources(${target} PRIVATE ${KOVA_RESOURCE_DIR}/Pellu.rc)
  # windres looks for the manifest the .rc names in the include folders.
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${KOVA_RESOURCE_DIR}>)
  set_property(SOURCE ${KOVA_RESOURCE_DIR}/Pellu.rc PROPERTY OBJECT_DEPENDS ${KOVA_RESOURCE_DIR}/Pellu.manifest
                                                                   ${KOVA_RESOURCE_DIR}/Pellu.ico)
endfunction()
