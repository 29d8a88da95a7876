korvan_test(system_test SOURCES system_test.cpp LIBS korvan_platform)
add_dependencies(system_test korvan_drivers)
