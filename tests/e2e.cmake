# The real programs end to end under Xvfb: start, first frame, window closed
# by the window system, save written at shutdown. The two main programs
# leave a screenshot in the build's tests folder. Each script runs on an X
# server of its own, so the runs go side by side. The scripts wait for the
# programs' states with deadlines of their own; the timeouts lie well above
# them, for a machine busy with other work.
foreach(program korvane-gles korvane-gles-newlib korvane-minigl korvane-minigl-spe korvane-minigl-newlib)
	if(program STREQUAL "korvane-gles" OR program STREQUAL "korvane-minigl")
		set(shot ${CMAKE_BINARY_DIR}/tests/e2e_${program}.png)
	else()
		set(shot -)
	endif()
	add_test(NAME e2e_${program}
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR} ${shot})
	set_tests_properties(e2e_${program} PROPERTIES
		LABELS e2e TIMEOUT 120)
endforeach()

# Without gamecontrollerdb.txt the program says so and runs on.
add_test(NAME e2e_korvane-gles_without_mappings
	COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --no-mappings $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_korvane-gles_without_mappings PROPERTIES
	LABELS e2e TIMEOUT 120)

# A 20 MB save file is not read: the program starts and replaces it in its
# first frame.
foreach(program korvane-gles korvane-minigl)
	add_test(NAME e2e_${program}_big_save
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --big-save $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR})
	set_tests_properties(e2e_${program}_big_save PROPERTIES
		LABELS e2e TIMEOUT 120)
	# No display and no driver asked for: SDL's windowless fallback is refused.
	add_test(NAME e2e_${program}_no_display
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --no-display $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR})
	set_tests_properties(e2e_${program}_no_display PROPERTIES LABELS e2e TIMEOUT 30)
endforeach()

# Real Alt+Return key presses flip full screen and write the save at once.
foreach(program korvane-gles korvane-minigl)
	add_test(NAME e2e_${program}_alt_return
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_run.sh --alt-return $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR})
	set_tests_properties(e2e_${program}_alt_return PROPERTIES
		LABELS e2e TIMEOUT 120)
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
			LABELS e2e TIMEOUT 180)
	endforeach()
endforeach()

# The real program from the main menu through every race set-up page and
# back, into a single race and a time trial on each circuit set; the
# pages' screenshots go to the build's artefacts folder.
foreach(set 1995 3051)
	foreach(race single trial)
		add_test(NAME e2e_korvane-gles_main_menu_${set}_${race}
			COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_main_menu.sh $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR} ${set} ${race})
		set_tests_properties(e2e_korvane-gles_main_menu_${set}_${race} PROPERTIES
			LABELS e2e TIMEOUT 300)
	endforeach()
endforeach()

# Movies of every kind the player copes with play to their end as the intro.
foreach(program korvane-gles korvane-minigl)
	add_test(NAME e2e_${program}_intro_kinds
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_intro_kinds.sh $<TARGET_FILE:${program}> ${CMAKE_BINARY_DIR}
			${CMAKE_BINARY_DIR}/tests/e2e_${program}_intro_kinds.png)
	set_tests_properties(e2e_${program}_intro_kinds PROPERTIES
		LABELS e2e TIMEOUT 300)
endforeach()

# The front end of the real program from its start: intro, splash, title,
# the attract race and back, the main menu's option pages with settings
# and a rebound key kept over a restart, the key used in a race, and the
# music in the device's output.
add_test(NAME e2e_korvane-gles_front
	COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_front.sh $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_korvane-gles_front PROPERTIES
	LABELS e2e TIMEOUT 900)

# A single race from the main menu flown to its end by key presses, its
# result pages, the hall of fame's name entry and the record in the save
# file; then the pause page's restart and quit.
find_package(X11 REQUIRED)
add_executable(e2e_pilot tools/e2e_pilot.cpp)
target_link_libraries(e2e_pilot PRIVATE X11::X11)
set_target_properties(e2e_pilot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# The race's save file, with records any finished race enters.
add_executable(e2e_save tools/e2e_save.cpp)
target_link_libraries(e2e_save PRIVATE korvane_writers)
set_target_properties(e2e_save PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# The scripts' quick look at a picture while they wait for a state.
add_executable(x11_look tools/x11_look.cpp)
target_link_libraries(x11_look PRIVATE X11::X11)
set_target_properties(x11_look PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME e2e_korvane-gles_race
	COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_race.sh $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_korvane-gles_race PROPERTIES
	LABELS e2e TIMEOUT 600)

# Each generated intro movie, chosen in the launcher, plays to its end in
# the real program; a picture of each goes to the artefacts folder.
foreach(style 0 1 2)
	add_test(NAME e2e_korvane-gles_intro_movie_${style}
		COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_intro_movies.sh $<TARGET_FILE:korvane-gles> ${CMAKE_BINARY_DIR} ${style})
	set_tests_properties(e2e_korvane-gles_intro_movie_${style} PROPERTIES
		LABELS e2e TIMEOUT 240)
endforeach()

# The end-to-end race's short circuit, written by the data generator's own
# circuit code.
add_executable(e2e_circuit tools/e2e_circuit.cpp ${KORVANE_GEN_SOURCES} ${CMAKE_SOURCE_DIR}/libs/zea/zea.cpp)
target_include_directories(e2e_circuit PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(e2e_circuit PRIVATE korvane_writers Freetype::Freetype Threads::Threads)
target_compile_options(e2e_circuit PRIVATE -O2)
set_target_properties(e2e_circuit PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
