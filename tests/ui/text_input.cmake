korvan_test(text_input_dialog_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_input_dialog_test.cpp LIBS korvan_ui)
