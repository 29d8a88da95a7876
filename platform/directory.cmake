# Directory listing and look-ups for the file chooser.
list(APPEND KORVAN_SOURCES directory.cpp)
