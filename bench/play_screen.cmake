# The play screen benchmark: `cmake --build --preset bench --target play_screen_bench` plays a
# corpus module on the play screen with the silent driver in the terminal (tmux) and the window
# (Xvfb) front ends and prints korvan's CPU use and terminal output (see play_screen_bench.sh).
if(TARGET korvan)
  add_custom_target(play_screen_bench
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/play_screen_bench.sh $<TARGET_FILE:korvan>
            ${CMAKE_SOURCE_DIR}/../shared/corpus/mod/dammed_illusion.mod
    DEPENDS korvan korvan_drivers
    USES_TERMINAL)
endif()
