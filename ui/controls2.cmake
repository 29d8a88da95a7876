# List boxes, input lines, menus, message boxes, the file chooser and the critical-error box.
target_sources(korvan_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/file_path.cpp)
