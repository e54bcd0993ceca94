korvane_add_test(NAME object_data_test FLAVOURS gles minigl
	SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/object_data_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests_gl.cpp
	LABELS unit)
add_dependencies(object_data_test korvane-mkdata)
add_dependencies(object_data_test_minigl korvane-mkdata)
