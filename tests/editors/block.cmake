# Blocks, clipboard, block files and the editing tools.
korvan_test(block_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_test.cpp ${CMAKE_CURRENT_LIST_DIR}/block_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tools_test.cpp LIBS korvan_editors)
korvan_test(tools_menu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tools_menu_test.cpp ${CMAKE_CURRENT_LIST_DIR}/undo_keys_test.cpp
  LIBS korvan_editors)
