# The idle benchmark: `cmake --build --preset bench --target idle_bench` leaves korvan on its
# desktop with a song loaded, in the terminal (tmux) and the window (Xvfb) front ends, and prints
# how often its threads wake up, its CPU use, resident memory and threads, idle and while the song
# plays (see idle_bench.sh).
if(TARGET korvan)
  add_custom_target(idle_bench
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/idle_bench.sh $<TARGET_FILE:korvan>
            ${CMAKE_SOURCE_DIR}/../shared/corpus/mod/dammed_illusion.mod
    DEPENDS korvan korvan_drivers
    USES_TERMINAL)
endif()
