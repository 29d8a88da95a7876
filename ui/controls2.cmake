# List boxes, input lines, menus, message boxes, the file chooser and the critical-error box.
target_sources(korvan_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/critical_error.cpp)
# List boxes keep their lines in the class library's string list.
target_link_libraries(korvan_ui PUBLIC korvan_classlib)
