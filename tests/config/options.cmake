korvan_test(config_options_test SOURCES options_test.cpp LIBS korvan_config)
