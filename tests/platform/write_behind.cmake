# The writer thread beside a render: order, failures, and no thread left behind.
korvan_test(write_behind_test SOURCES write_behind_test.cpp LIBS korvan_platform)
