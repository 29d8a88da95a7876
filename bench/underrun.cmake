# The underrun benchmark: a 16-channel song through the SDL device for each buffer length while
# every processor is busy, with the underruns the output counted.
add_executable(underrun_bench underrun_bench.cpp)
target_link_libraries(underrun_bench PRIVATE korvan_playback)
