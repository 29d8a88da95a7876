# The editing screen, its sequence, pattern and track editors and the dialogs they share.
list(APPEND KORVAN_SOURCES
  track_editor.cpp track_columns.cpp sequence_editor.cpp pattern_editor.cpp new_pattern_track.cpp
  popup_menu.cpp value_list.cpp status_panel.cpp editing_screen.cpp editor_mouse.cpp editor_play.cpp song_init_settings.cpp
  note_release.cpp)
