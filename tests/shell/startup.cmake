korvan_test(startup_test SOURCES startup_test.cpp LIBS korvan_platform)
add_dependencies(startup_test korvan korvan_drivers)
