# One libFuzzer target per module reader: fuzz_kvs, fuzz_mod, fuzz_s3m, fuzz_stm, fuzz_mtm,
# fuzz_669, fuzz_okt and fuzz_med. Seed them from the corpus:
#   build-fuzz/bin/fuzz_mod -max_total_time=180 <work dir> ../shared/corpus/mod
foreach(format kvs mod s3m stm mtm 669 okt med)
  add_executable(fuzz_${format} ${CMAKE_CURRENT_LIST_DIR}/module_reader_fuzz.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/module_reader_check.cpp)
  target_compile_definitions(fuzz_${format} PRIVATE KORVAN_FUZZ_FORMAT="${format}")
  target_compile_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${format} PRIVATE korvan_formats)
endforeach()
# The readers themselves need the fuzzer's coverage and the sanitizers, not only the entry point.
target_compile_options(korvan_formats PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
target_compile_options(korvan_model PRIVATE -fsanitize=address,undefined)
