korvan_test(help_file_test SOURCES help_file_test.cpp LIBS korvan_config korvan_ui)
