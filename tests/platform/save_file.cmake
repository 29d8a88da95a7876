# The one save path: links, long names, stale temporaries, devices.
korvan_test(save_file_test SOURCES save_file_test.cpp LIBS korvan_platform)
