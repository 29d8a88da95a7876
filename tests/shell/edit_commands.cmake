# The editing screen in the real program, end to end in tmux.
korvan_test(editing_session_test SOURCES editing_session_test.cpp LIBS korvan_formats korvan_platform)
add_dependencies(editing_session_test korvan korvan_drivers)
korvan_test(edit_commands_test SOURCES edit_commands_test.cpp LIBS korvan_shell)
add_dependencies(edit_commands_test korvan_drivers)
korvan_test(editing_mouse_session_test SOURCES editing_mouse_session_test.cpp LIBS korvan_platform)
add_dependencies(editing_mouse_session_test korvan korvan_drivers)
