# The tracker: start-up stages and shutdown in korvan_shell, the program a small main.
list(APPEND KORVAN_SOURCES startup.cpp)
list(APPEND KORVAN_LIBS korvan_config korvan_playback)
add_executable(korvan main.cpp)
target_link_libraries(korvan PRIVATE korvan_shell)
add_dependencies(korvan korvan_drivers)
# The C++ runtime linked into the program: loading and relocating the shared one was half of what
# a start cost (a render of a short song starts, mixes and ends in a few milliseconds). Its
# interface to the RtMidi module, which keeps the shared runtime, is a C function and an object
# with virtual functions that the module itself creates and destroys. The sanitizer builds keep
# the shared runtime, which their interceptors expect.
if(NOT KORVAN_SANITIZE AND NOT KORVAN_FUZZ)
  target_link_options(korvan PRIVATE -static-libstdc++ -static-libgcc)
endif()
install(TARGETS korvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
