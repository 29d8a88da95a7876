korvan_test(drivers_test SOURCES drivers_test.cpp LIBS korvan_playback)
add_dependencies(drivers_test korvan_drivers)
