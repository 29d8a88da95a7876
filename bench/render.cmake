# The render benchmark: `cmake --build --preset bench --target render_bench` renders a set of
# corpus modules with korvan --render to a file beside a bare write of the same bytes, and to
# /dev/null beside the peers xmp and openmpt123, and prints the figures (see render_bench.sh). It
# measures only and never fails the build.
if(TARGET korvan)
  add_custom_target(render_bench
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/render_bench.sh $<TARGET_FILE:korvan> ${CMAKE_SOURCE_DIR}/../shared/corpus
    DEPENDS korvan
    USES_TERMINAL)
endif()
