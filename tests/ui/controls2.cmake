korvan_test(file_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_path_test.cpp LIBS korvan_ui)
