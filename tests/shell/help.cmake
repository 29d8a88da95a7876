korvan_test(help_file_test SOURCES help_file_test.cpp LIBS korvan_config korvan_ui)
korvan_test(help_keys_test SOURCES help_keys_test.cpp LIBS korvan_shell)
add_dependencies(help_keys_test korvan_drivers)
