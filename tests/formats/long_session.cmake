# Every corpus module opened and closed again and again in one process.
korvan_test(long_session_test SOURCES long_session_test.cpp LIBS korvan_formats)
