# The editing screen, its track, sequence and pattern editors, realtime recording and the dialogs
# the editors share.
korvan_test(track_editor_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/track_editor_test.cpp LIBS korvan_editors)
korvan_test(editor_dialogs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_dialogs_test.cpp LIBS korvan_editors)
korvan_test(editing_screen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_screen_test.cpp LIBS korvan_editors)
korvan_test(realtime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/realtime_test.cpp LIBS korvan_editors)
korvan_test(editor_keys_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_keys_test.cpp LIBS korvan_editors)
korvan_test(editor_mouse_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_mouse_test.cpp LIBS korvan_editors)
korvan_test(editor_play_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_play_test.cpp LIBS korvan_editors)
korvan_test(midi_notes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_notes_test.cpp LIBS korvan_editors)
