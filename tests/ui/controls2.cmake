korvan_test(file_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_path_test.cpp LIBS korvan_ui)
korvan_test(list_box_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_box_test.cpp LIBS korvan_ui)
korvan_test(input_line_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_line_test.cpp LIBS korvan_ui)
korvan_test(menu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp LIBS korvan_ui)
