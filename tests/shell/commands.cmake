korvan_test(commands_test SOURCES commands_test.cpp LIBS korvan_shell)
korvan_test(render_test SOURCES render_test.cpp LIBS korvan_shell)
# The test runs the program as well.
add_dependencies(commands_test korvan)
korvan_test(s3m_round_trip_test SOURCES s3m_round_trip_test.cpp LIBS korvan_shell)
add_dependencies(s3m_round_trip_test korvan)
