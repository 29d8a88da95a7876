#pragma once
// The Song menu's Edit (the editing screen) and Init settings commands and the Options menu's
// "~E~dit settings..." command.
void installEditCommands();
