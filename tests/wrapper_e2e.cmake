korvane_add_test(NAME wrapper_e2e_test FLAVOURS gles
	SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wrapper_e2e_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp
	LABELS e2e)
