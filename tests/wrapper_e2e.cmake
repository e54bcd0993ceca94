# The programs draw in real windows for seconds: run alone, so that no other
# test's windows share the X server with them meanwhile.
korvane_add_test(NAME wrapper_e2e_test SERIAL LABELS e2e SOURCES
	${CMAKE_CURRENT_SOURCE_DIR}/wrapper_e2e_test.cc
	${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp)
add_dependencies(wrapper_e2e_test korvane-gles korvane-minigl korvane-mkdata x11_close)
