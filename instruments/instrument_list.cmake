# The song's instrument list shared by every screen that shows it, and the selection list.
list(APPEND KORVAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_list.cpp)
