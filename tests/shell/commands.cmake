korvan_test(commands_test SOURCES commands_test.cpp LIBS korvan_shell)
