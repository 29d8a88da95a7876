# The Edit Settings dialog and its FX & Note Keys dialog.
list(APPEND KORVAN_SOURCES edit_settings_dialog.cpp)
list(APPEND KORVAN_LIBS korvan_ui korvan_model)
