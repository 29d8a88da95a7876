# One libFuzzer target per reader of the STM, MTM, 669, OKT and MMD1 formats. The readers are
# compiled into each target so that the fuzzer sees their coverage.
set(_formats2_readers
  ${CMAKE_SOURCE_DIR}/formats/module_image.cpp ${CMAKE_SOURCE_DIR}/formats/stm.cpp
  ${CMAKE_SOURCE_DIR}/formats/mtm.cpp ${CMAKE_SOURCE_DIR}/formats/f669.cpp
  ${CMAKE_SOURCE_DIR}/formats/okt.cpp ${CMAKE_SOURCE_DIR}/formats/med.cpp)
foreach(format stm mtm 669 okt med)
  add_executable(fuzz_${format} ${CMAKE_CURRENT_LIST_DIR}/fuzz_formats2.cpp ${_formats2_readers})
  target_compile_definitions(fuzz_${format} PRIVATE KORVAN_FUZZ_FORMAT_${format})
  target_compile_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${format} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${format} PRIVATE korvan_formats)
endforeach()
