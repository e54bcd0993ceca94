# The real programs end to end under Xvfb: start, first frame, window closed
# by the window system, save written at shutdown. The two main programs
# leave a screenshot in the build's tests folder.
foreach(program korvane-gles korvane-gles-newlib korvane-minigl korvane-minigl-spe korvane-minigl-newlib)
	if(program STREQUAL "korvane-gles" OR program STREQUAL "korvane-minigl")
		set(shot ${CMAKE_BINARY_DIR}/tests/e2e_${program}.png)
	else()
		set(shot -)
	endif()
	add_test(NAME e2e_${program}
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR} ${shot})
	# One at a time: the screenshot shows the whole screen.
	set_tests_properties(e2e_${program} PROPERTIES
		LABELS e2e TIMEOUT 60 RESOURCE_LOCK korvane_e2e_screen)
endforeach()

# Without gamecontrollerdb.txt the program says so and runs on.
add_test(NAME e2e_korvane-gles_without_mappings
	COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --no-mappings $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_korvane-gles_without_mappings PROPERTIES
	LABELS e2e TIMEOUT 60 RESOURCE_LOCK korvane_e2e_screen)

# Real Alt+Return key presses flip full screen and write the save at once.
foreach(program korvane-gles korvane-minigl)
	add_test(NAME e2e_${program}_alt_return
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --alt-return $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR})
	set_tests_properties(e2e_${program}_alt_return PROPERTIES
		LABELS e2e TIMEOUT 60 RESOURCE_LOCK korvane_e2e_screen)
endforeach()

# Start-up failures of SDL end the program with SDL's own error, before
# any frame and without writing the save file.
foreach(program korvane-gles korvane-minigl)
	add_test(NAME e2e_${program}_sdl_init_fails
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --abort $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR}
			SDL_VIDEODRIVER=nosuchdriver "Could not initialise SDL: nosuchdriver not available")
	# The dummy video driver has no OpenGL, so the window cannot be made.
	add_test(NAME e2e_${program}_window_fails
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --abort $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR}
			SDL_VIDEODRIVER=dummy "Could not create the window: .*OpenGL")
	set_tests_properties(e2e_${program}_sdl_init_fails e2e_${program}_window_fails PROPERTIES
		LABELS e2e TIMEOUT 30)
endforeach()

# The generated intro plays in the real program: picture on the screen,
# sound through the audio device, hand-over at its end and on select.
foreach(program korvane-gles korvane-minigl)
	foreach(mode end select)
		add_test(NAME e2e_${program}_intro_${mode}
			COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_intro.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR} ${mode}
				${CMAKE_BINARY_DIR}/tests/e2e_${program}_intro_${mode}.png)
		set_tests_properties(e2e_${program}_intro_${mode} PROPERTIES
			LABELS e2e TIMEOUT 60 RESOURCE_LOCK korvane_e2e_screen)
	endforeach()
endforeach()

# A single race from the main menu flown to its end by key presses, its
# result pages, the hall of fame's name entry and the record in the save
# file; then the pause page's restart and quit.
find_package(X11 REQUIRED)
add_executable(e2e_pilot tools/e2e_pilot.cpp)
target_link_libraries(e2e_pilot PRIVATE X11::X11)
set_target_properties(e2e_pilot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME e2e_korvane-gles_race
	COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_race.sh $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_korvane-gles_race PROPERTIES
	LABELS e2e TIMEOUT 420 RESOURCE_LOCK korvane_e2e_screen)
