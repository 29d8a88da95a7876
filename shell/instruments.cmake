# The Instrument menu's dialogs.
list(APPEND KORVAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_commands.cpp)
list(APPEND KORVAN_LIBS korvan_instruments)
