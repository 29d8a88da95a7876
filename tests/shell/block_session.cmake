# Blocks, tools and undo in the real program in tmux, the saved song checked.
korvan_test(block_session_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_session_test.cpp LIBS korvan_formats korvan_platform)
add_dependencies(block_session_test korvan korvan_drivers)
