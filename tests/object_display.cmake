korvane_add_test(NAME object_display_test FLAVOURS gles minigl
	SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/object_display_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests_gl.cpp
	LABELS unit)
