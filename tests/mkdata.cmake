korvane_add_test(NAME mkdata_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mkdata_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp
	LABELS unit)
add_dependencies(mkdata_test korvane-mkdata)
