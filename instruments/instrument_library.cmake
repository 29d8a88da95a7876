# The instrument library (INSTLIB.INI), its operations and the sample converters it runs.
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/instrument_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_conversion.cpp)
