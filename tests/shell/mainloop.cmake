korvan_test(main_loop_test SOURCES main_loop_test.cpp LIBS korvan_shell)
