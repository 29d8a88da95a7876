korvan_test(instrument_list_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_list_test.cpp
            LIBS korvan_instruments)
