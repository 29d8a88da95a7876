# The mixer benchmark: instructions per active voice per output frame (counted under callgrind
# when valgrind is installed) and the realtime factor, for 4, 8 and 16 voices in each format.
add_executable(mixer_bench mixer_bench.cpp)
target_link_libraries(mixer_bench PRIVATE korvan_playback)
