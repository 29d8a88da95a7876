# Driver files from arbitrary bytes.
add_executable(fuzz_drivers ${CMAKE_CURRENT_SOURCE_DIR}/drivers_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/drivers_check.cpp)
target_compile_options(fuzz_drivers PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_drivers PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_drivers PRIVATE korvan_playback)
