# The output latency benchmark: frames queued between a note event and the device, for each
# buffer length, with the SDL back end (on SDL's dummy driver) and the WAVE back end.
add_executable(latency_bench latency_bench.cpp)
target_link_libraries(latency_bench PRIVATE korvan_platform)
