# Existence, new-file probe and mount point look-ups for the file chooser and critical errors.
list(APPEND KORVAN_SOURCES path_info.cpp)
