korvan_test(config_file_test SOURCES config_file_test.cpp LIBS korvan_config)
