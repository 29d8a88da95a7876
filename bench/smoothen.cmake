# The loop-point search on a 64,000-byte sample at 8,288 Hz: CPU time per search.
add_executable(smoothen_bench ${CMAKE_CURRENT_LIST_DIR}/smoothen_bench.cpp)
target_link_libraries(smoothen_bench PRIVATE korvan_instruments)
