# The small name dialog shared by the renames, the instrument library and the sampler settings.
target_sources(korvan_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/text_input_dialog.cpp)
