# The Instrument Settings dialog with its working copy of the headers, and the Loop Edit dialog.
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/instrument_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instrument_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loop_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loop_search.cpp)
