# The programs draw in real windows for seconds: run alone, so that no other
# test's windows share the X server with them meanwhile.
add_executable(wrapper_e2e_test ${CMAKE_CURRENT_SOURCE_DIR}/wrapper_e2e_test.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests_common.cpp)
target_link_libraries(wrapper_e2e_test PRIVATE korvane_gles GTest::gtest GTest::gtest_main)
target_include_directories(wrapper_e2e_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(wrapper_e2e_test PRIVATE KORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(wrapper_e2e_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(wrapper_e2e_test korvane-gles korvane-minigl korvane-mkdata x11_close)
gtest_discover_tests(wrapper_e2e_test
	DISCOVERY_MODE PRE_TEST
	WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
	PROPERTIES LABELS e2e RUN_SERIAL TRUE ENVIRONMENT "SDL_AUDIODRIVER=dummy")
