#pragma once
// The sequence editor: which pattern each sequence entry plays.
#include "editors/editor_state.h"
#include "editors/key_table.h"

KeyUse handleSequenceKey(EditorState& state, int key);
std::vector<uint16_t> sequenceEditorKeys();
