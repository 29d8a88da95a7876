# The desktop benchmarks, with the silent driver in the terminal (tmux) and the window (Xvfb) front
# ends: `cmake --build --preset bench --target play_screen_bench` plays a corpus module on the play
# screen and prints korvan's CPU use and terminal output (see play_screen_bench.sh);
# `--target idle_bench` leaves korvan on its desktop with the module loaded and prints how often
# its threads wake up, its CPU use, resident memory and threads, idle and while the module plays
# (see idle_bench.sh).
if(TARGET korvan)
  foreach(_bench play_screen idle)
    add_custom_target(${_bench}_bench
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/${_bench}_bench.sh $<TARGET_FILE:korvan>
              ${CMAKE_SOURCE_DIR}/../shared/corpus/mod/dammed_illusion.mod
      DEPENDS korvan korvan_drivers
      USES_TERMINAL)
  endforeach()
endif()
