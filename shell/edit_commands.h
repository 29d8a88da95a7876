#pragma once
// The Song menu's Edit (the editing screen) and Init settings commands.
void installEditCommands();
