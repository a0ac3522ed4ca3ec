# The answer sounds "success.wav" and "failure.wav", made at build time by
# tools/sounds/make-sounds.py into the build tree's sounds/ folder, and laid
# out after each build in the deployed-assets folder of an executable that
# plays them (assets/internal beside the executable, where the program looks
# for its sounds): kova_add_sounds(target).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KOVA_SOUNDS_FOLDER ${CMAKE_BINARY_DIR}/sounds)
set(KOVA_SOUNDS ${KOVA_SOUNDS_FOLDER}/success.wav ${KOVA_SOUNDS_FOLDER}/failure.wav)
add_custom_command(OUTPUT ${KOVA_SOUNDS}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/sounds/make-sounds.py ${KOVA_SOUNDS_FOLDER}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/sounds/make-sounds.py
  COMMENT "Making the answer sounds")
add_custom_target(kova_sounds DEPENDS ${KOVA_SOUNDS})

function(kova_add_sounds target)
  add_dependencies(${target} kova_sounds)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/assets/internal
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KOVA_SOUNDS} $<TARGET_FILE_DIR:${target}>/assets/internal)
endfunction()
