# Profile files from arbitrary bytes: load, look up, change, save, load the saved file again.
add_executable(fuzz_profile ${CMAKE_CURRENT_SOURCE_DIR}/profile_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/profile_check.cpp)
target_compile_options(fuzz_profile PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_profile PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_profile PRIVATE korvan_classlib korvan_platform)
