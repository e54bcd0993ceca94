# The real programs with the launcher's built-in choices: the menu sounds
# and the start countdown are heard in what the audio device plays.
add_executable(effect_find tools/effect_find.cpp)
target_link_libraries(effect_find PRIVATE korvane_gles)
set_target_properties(effect_find PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
foreach(program korvane-gles korvane-minigl)
	add_test(NAME e2e_${program}_sounds
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_sounds.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR})
	set_tests_properties(e2e_${program}_sounds PROPERTIES
		LABELS e2e TIMEOUT 240)
endforeach()

# The launcher of the real program: the window opens at the size chosen;
# "_Cancel" and the close gadget end the program before its first frame;
# Ctrl+C in the launcher and the interrupt signal start the game.
foreach(program korvane-gles korvane-minigl)
	foreach(mode size cancel close ctrl_c interrupt)
		add_test(NAME e2e_${program}_launcher_${mode}
			COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_launcher.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR} ${mode})
		set_tests_properties(e2e_${program}_launcher_${mode} PROPERTIES
			LABELS e2e TIMEOUT 120)
	endforeach()
endforeach()
