# The monkey over the whole program (bench/monkey.sh runs it for longer).
korvan_test(monkey_test SOURCES monkey_test.cpp monkey.cpp ../engine/audio_watch.cpp LIBS korvan_shell ${CMAKE_DL_LIBS})
add_dependencies(monkey_test korvan_drivers)
