# The editing screen benchmark: CPU time per track-editor key with the redraw, over 10,000 keys
# through the headless front end, and the terminal front end's bytes written per key.
add_executable(editing_screen_bench editing_screen_bench.cpp)
target_link_libraries(editing_screen_bench PRIVATE korvan_editors util)
