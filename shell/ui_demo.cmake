# The hidden --ui-demo option of korvan runs the window environment's demonstration dialog.
list(APPEND KORVAN_LIBS korvan_ui)
