korvane_add_test(NAME vdx_test FLAVOURS gles SOURCES
	${CMAKE_CURRENT_SOURCE_DIR}/vdx_test.cc
	${CMAKE_CURRENT_SOURCE_DIR}/vdx_unit_test.cc
	${CMAKE_CURRENT_SOURCE_DIR}/vdx_reference.cc
	${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp
	LABELS unit)
