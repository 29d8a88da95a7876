# The driver files kept with the data, offered when the configuration lost its driver lists.
list(APPEND KORVAN_SOURCES driver_files.cpp)
