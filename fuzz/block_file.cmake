# Block files from arbitrary bytes, loaded at the cursor of an eight-channel song as Ctrl-L does.
#   build-fuzz/bin/fuzz_block_file -max_total_time=180 /tmp/blk-work
add_executable(fuzz_block_file ${CMAKE_CURRENT_SOURCE_DIR}/block_file_fuzz.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/block_file_check.cpp)
target_compile_options(fuzz_block_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_block_file PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_block_file PRIVATE korvan_editors)
