korvane_add_test(NAME intro_test FLAVOURS gles minigl SOURCES
	${CMAKE_CURRENT_SOURCE_DIR}/intro_test.cc
	${CMAKE_CURRENT_SOURCE_DIR}/vdx_reference.cc
	${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp
	${CMAKE_CURRENT_SOURCE_DIR}/tests_gl.cpp
	LABELS unit)
