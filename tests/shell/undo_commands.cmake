korvan_test(undo_commands_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/undo_commands_test.cpp LIBS korvan_shell)
