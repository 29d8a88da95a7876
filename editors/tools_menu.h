#pragma once
// The tools menu of the track editor (F7): the thin screen side of tools.h, with the area menu,
// the note prompt, the number questions and the messages.
#include "editors/editor_state.h"
#include "editors/tools.h"

void toolsMenu(EditorState& state);

// The area menu "Area to apply tool"; 0 for Escape, else a ToolArea value. "~B~lock" is
// disabled while no block is marked.
int areaMenu(const EditorState& state);

// The note prompt: a framed box with `text`; "*" and "/" move the octave offset (starting at
// `offset`) by 12 within 0..48, a key of the note input string at position i ends it with
// i + offset. -1 for Escape.
int notePrompt(const char* text, int offset);
