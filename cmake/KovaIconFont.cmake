# The icon font that scripts/fetch-icon-font.sh puts into .cache/icon-font/,
# laid out after each build as "fonts/MaterialSymbols-Outlined.ttf" in the
# deployed-assets folder of a win64 executable that draws icons (assets/internal
# beside the executable, where the program looks for the fonts it ships):
# kova_add_icon_font(target).
set(KOVA_ICON_FONT ${CMAKE_SOURCE_DIR}/.cache/icon-font/MaterialSymbols-Outlined.ttf)

function(kova_add_icon_font target)
  if(NOT WIN32)
    return()
  endif()
  if(NOT EXISTS ${KOVA_ICON_FONT})
    message(FATAL_ERROR "The icon font is missing from ${KOVA_ICON_FONT}: run scripts/setup.sh")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/assets/internal/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KOVA_ICON_FONT}
            $<TARGET_FILE_DIR:${target}>/assets/internal/fonts/MaterialSymbols-Outlined.ttf)
endfunction()
