korvan_test(chunk_file_test SOURCES chunk_file_test.cpp LIBS korvan_formats)
korvan_test(mod_effects_test SOURCES mod_effects_test.cpp LIBS korvan_formats)
korvan_test(recognize_test SOURCES recognize_test.cpp LIBS korvan_formats)
korvan_test(s3m_commands_test SOURCES s3m_commands_test.cpp LIBS korvan_formats)
