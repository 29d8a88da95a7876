korvan_test(chunk_file_test SOURCES chunk_file_test.cpp LIBS korvan_formats)
korvan_test(mod_effects_test SOURCES mod_effects_test.cpp LIBS korvan_formats)
korvan_test(recognize_test SOURCES recognize_test.cpp LIBS korvan_formats)
korvan_test(s3m_commands_test SOURCES s3m_commands_test.cpp LIBS korvan_formats)
korvan_test(kvs_test SOURCES kvs_test.cpp LIBS korvan_formats)
korvan_test(mod_test SOURCES mod_test.cpp LIBS korvan_formats)
# The S3M tests play what they read, to compare the player's timing with the peers'.
korvan_test(s3m_test SOURCES s3m_test.cpp LIBS korvan_formats korvan_playback)
