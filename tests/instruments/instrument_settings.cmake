korvan_test(instrument_settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_settings_test.cpp
            LIBS korvan_instruments)
korvan_test(loop_edit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/loop_edit_test.cpp LIBS korvan_instruments)
