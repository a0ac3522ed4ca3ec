# The fonts that scripts/fetch-fonts.sh puts into .cache/fonts/, laid out after
# each build in the "fonts" folder of a win64 executable's deployed-assets
# folder (assets/internal beside the executable, where the program looks for
# the fonts it ships):
#   kova_add_icon_font(target)   the icon font, for executables that draw icons
#   kova_add_fonts(target)       the icon font and the six Nunito text faces
set(KOVA_FONTS_FOLDER ${CMAKE_SOURCE_DIR}/.cache/fonts)
set(KOVA_TEXT_FONTS Nunito-Regular.ttf Nunito-Light.ttf Nunito-SemiBold.ttf Nunito-Bold.ttf Nunito-ExtraBold.ttf
                    Nunito-Black.ttf)

function(kova_lay_out_fonts target)
  if(NOT WIN32)
    return()
  endif()
  set(files "")
  foreach(name ${ARGN})
    if(NOT EXISTS ${KOVA_FONTS_FOLDER}/${name})
      message(FATAL_ERROR "The font ${name} is missing from ${KOVA_FONTS_FOLDER}: run scripts/setup.sh")
    endif()
    list(APPEND files ${KOVA_FONTS_FOLDER}/${name})
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/assets/internal/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} $<TARGET_FILE_DIR:${target}>/assets/internal/fonts)
endfunction()

function(kova_add_icon_font target)
  kova_lay_out_fonts(${target} MaterialSymbols-Outlined.ttf)
endfunction()

function(kova_add_fonts target)
  kova_lay_out_fonts(${target} MaterialSymbols-Outlined.ttf ${KOVA_TEXT_FONTS})
endfunction()
