korvane_add_test(NAME wrapper_display_test FLAVOURS gles
	SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wrapper_display_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp
	LABELS unit)
