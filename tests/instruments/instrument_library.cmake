korvan_test(library_entry_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_entry_test.cpp LIBS korvan_instruments)
korvan_test(instrument_library_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_library_test.cpp
            LIBS korvan_instruments)
# The library runs the real converters, which are found beside the test programs.
add_dependencies(instrument_library_test wavin wavout vocin pcin)
