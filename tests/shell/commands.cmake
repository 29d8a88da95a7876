korvan_test(commands_test SOURCES commands_test.cpp LIBS korvan_shell)
korvan_test(render_test SOURCES render_test.cpp LIBS korvan_shell)
# The test runs the program as well.
add_dependencies(commands_test korvan)
