#pragma once
// The Options menu's "~E~dit settings..." command and the track editor's block, tools and edit
// settings keys.
void installEditCommands();
