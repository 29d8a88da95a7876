# The tools and undo benchmark: a tool over the whole song of the corpus module with the most
# tracks, one undo and one redo step of it (CPU time each), and the journal's bytes per step.
add_executable(undo_bench ${CMAKE_CURRENT_LIST_DIR}/undo_bench.cpp)
target_link_libraries(undo_bench PRIVATE korvan_editors)
target_compile_definitions(undo_bench PRIVATE KORVAN_CORPUS="${CMAKE_SOURCE_DIR}/../shared/corpus")
