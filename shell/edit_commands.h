#pragma once
// The Song menu's Edit (the editing screen) and Init settings commands, the Options menu's
// "~E~dit settings..." command and the track editor's block, tools and edit settings keys.
void installEditCommands();
