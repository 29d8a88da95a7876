# The tracker: start-up stages and shutdown in korvan_shell, the program a small main.
list(APPEND KORVAN_SOURCES startup.cpp)
list(APPEND KORVAN_LIBS korvan_config korvan_engine)
add_executable(korvan main.cpp)
target_link_libraries(korvan PRIVATE korvan_shell)
add_dependencies(korvan korvan_drivers)
install(TARGETS korvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
