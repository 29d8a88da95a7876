korvan_test(flat_heap_test SOURCES flat_heap_test.cpp LIBS korvan_engine)
