# The instrument dialogs in the real program, in tmux.
korvan_test(instrument_session_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_session_test.cpp
            LIBS korvan_platform)
add_dependencies(instrument_session_test korvan korvan_drivers wavin)
