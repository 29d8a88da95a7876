korvan_test(note_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/note_keys_test.cpp LIBS korvan_config)
