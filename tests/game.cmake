# The game core in both flavours: the frame-rate offsets, the clock factor
# and the save-file name differ between them.
korvane_add_test(NAME game_test FLAVOURS gles minigl
	SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp
	LABELS unit)
