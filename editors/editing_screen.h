#pragma once
// The editing screen: the track, sequence and pattern editors on one screen with the status
// panel. It runs until F4 or until something outside it is asked for (a menu's hot key or a
// click on the menu bar, which the main loop's menu bar then handles).
#include "editors/editor_state.h"

class CMenuBar;

// Runs the screen on `state`. With a menu bar, its Alt letters (those the active editor does not
// use) and clicks on its titles leave the screen and are given back for the bar.
void runEditingScreen(EditorState& state, const CMenuBar* menuBar = nullptr);

// The dispatcher: F1, F2, F3 and Alt-Tab switch editors, F4 leaves (returns false), every other
// key goes to the active editor. `unknown` says whether no editor knew the key.
bool dispatchEditorKey(EditorState& state, int key, bool* unknown = nullptr);
// A MIDI note (0..96) as the editing screen takes it: a note in the track editor's note column,
// otherwise "+" for a white key and "-" for a black one.
void editorMidiNote(EditorState& state, int note);
// Makes `editor` the active one (leaveEditor to the old, enterEditor to the new).
void switchEditor(EditorState& state, int editor);

// Draws the views for the edit position, the status panel and places the text cursor.
void drawEditingScreen(const EditorState& state);
