korvan_test(note_keys_by_position_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/note_keys_by_position_test.cpp LIBS korvan_editors)
korvan_test(note_release_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/note_release_test.cpp LIBS korvan_editors)
