# The editing state.
korvan_test(editor_state_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_state_test.cpp LIBS korvan_editors)
