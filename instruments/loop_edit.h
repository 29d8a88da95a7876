#pragma once
// The Loop Edit dialog: a waveform overview of the sample in 125 columns on which the loop is
// set with the keys or the mouse, the loop points as numbers, the loop-point search, a preview.
// While it runs, the song's header of the slot holds the loop being edited (the overview, the
// search and the preview use it); it gets its own loop back when the dialog closes.
#include <cstdint>

#include "instruments/instrument_header.h"

inline constexpr int kOverviewColumns = 125;
inline constexpr int kNoLoopColumn = 125;  // both columns when there is no loop

// Runs the dialog on the working copy's header of the slot; on Ok the edited loop goes into the
// working copy. rcAccept or rcCancel.
int loopEditDialog(InstrumentHeaders& headers, int slot);

// Level 0..56 of each overview column for signed 8-bit sample bytes.
void overviewLevels(const uint8_t* sample, uint32_t length, uint8_t levels[kOverviewColumns]);
// A loop point's column, and a column's sample position (length > 0).
int loopColumn(uint32_t position, uint32_t length);
uint32_t columnPosition(int column, uint32_t length);

// The loop-point search around the current loop: among r x r start and end candidates
// (r = c2Rate / 100) the pair whose ends join most smoothly. Sets loopStart and loopEnd when a
// pair was examined; returns the number of pairs examined.
uint32_t smoothenLoop(const uint8_t* sample, uint32_t length, uint16_t c2Rate, int32_t& loopStart,
                      uint32_t& loopEnd);
