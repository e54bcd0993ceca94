# The launcher in a real window worked by xdotool: run alone, so that the
# pointer and the keys reach no other test's windows.
korvane_add_test(NAME launcher_window_test SERIAL LABELS e2e SOURCES
	${CMAKE_CURRENT_SOURCE_DIR}/launcher_window_test.cc
	${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp)
add_dependencies(launcher_window_test x11_close)
