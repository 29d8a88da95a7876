# The editing screen in the real program, end to end in tmux.
korvan_test(editing_session_test SOURCES editing_session_test.cpp LIBS korvan_formats korvan_platform)
add_dependencies(editing_session_test korvan korvan_drivers)
