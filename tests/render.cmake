korvane_add_test(NAME render_test FLAVOURS gles minigl
	SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests_gl.cpp
	LABELS unit)
