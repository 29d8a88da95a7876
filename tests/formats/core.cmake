korvan_test(chunk_file_test SOURCES chunk_file_test.cpp LIBS korvan_formats)
