# Text screen, console font, key translation of both front ends, mouse driver and clock.
# The test writes its compressed font fixture with zlib itself; the reader loads zlib on its own.
find_package(ZLIB REQUIRED)
korvan_test(screen_test SOURCES screen_test.cpp LIBS korvan_platform ZLIB::ZLIB)
korvan_test(terminal_keys_test SOURCES terminal_keys_test.cpp LIBS korvan_platform)
korvan_test(window_front_end_test SOURCES window_front_end_test.cpp LIBS korvan_platform)
add_executable(terminal_probe terminal_probe.cpp)
target_link_libraries(terminal_probe PRIVATE korvan_platform)
korvan_test(terminal_front_end_test SOURCES terminal_front_end_test.cpp LIBS korvan_platform util)
add_dependencies(terminal_front_end_test terminal_probe)
korvan_test(key_layouts_test SOURCES key_layouts_test.cpp LIBS korvan_platform)
