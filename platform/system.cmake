# Directory search, current directory, child programs, where the data files are.
list(APPEND KORVAN_SOURCES directory.cpp process.cpp paths.cpp)
# FLAC files through libsndfile, loaded on first use (its header only at build time).
list(APPEND KORVAN_SOURCES sound_file.cpp)
# The writer thread beside a render (its ring of buffers).
list(APPEND KORVAN_SOURCES write_behind.cpp)
set_source_files_properties(paths.cpp PROPERTIES COMPILE_DEFINITIONS "KORVAN_DATADIR=\"${KORVAN_DATADIR}\"")
