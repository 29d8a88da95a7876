#pragma once
// The effect numbers of a cell, as the player acts on them, and the sub-commands of the extended
// effect (its parameter's high byte). Numbers above kFxTremor do nothing and leave the running
// effect alone.
#include <cstdint>

inline constexpr uint8_t kFxNone = 0;
inline constexpr uint8_t kFxArpeggio = 1;
inline constexpr uint8_t kFxPortaUp = 2;
inline constexpr uint8_t kFxPortaDown = 3;
inline constexpr uint8_t kFxTonePorta = 4;
inline constexpr uint8_t kFxVibrato = 5;
inline constexpr uint8_t kFxTonePortaSlide = 6;
inline constexpr uint8_t kFxVibratoSlide = 7;
inline constexpr uint8_t kFxTremolo = 8;
inline constexpr uint8_t kFxNoAction = 9;
inline constexpr uint8_t kFxSampleOffset = 10;
inline constexpr uint8_t kFxVolumeSlide = 11;
inline constexpr uint8_t kFxPositionJump = 12;
inline constexpr uint8_t kFxVolume = 13;
inline constexpr uint8_t kFxPatternBreak = 14;
inline constexpr uint8_t kFxExtended = 15;
inline constexpr uint8_t kFxSpeed = 16;
inline constexpr uint8_t kFxTempo = 17;
inline constexpr uint8_t kFxPanning = 18;
inline constexpr uint8_t kFxPanningSlide = 19;
inline constexpr uint8_t kFxRelativeOffset = 20;
inline constexpr uint8_t kFxContinue = 21;
inline constexpr uint8_t kFxMultiRetrigger = 22;
inline constexpr uint8_t kFxTremor = 23;

// Sub-commands of kFxExtended.
inline constexpr uint8_t kExtFinePortaUp = 1;
inline constexpr uint8_t kExtFinePortaDown = 2;
inline constexpr uint8_t kExtGlissando = 3;
inline constexpr uint8_t kExtVibratoWave = 4;
inline constexpr uint8_t kExtFinetune = 5;
inline constexpr uint8_t kExtPatternLoop = 6;
inline constexpr uint8_t kExtTremoloWave = 7;
inline constexpr uint8_t kExtRetrigger = 9;
inline constexpr uint8_t kExtFineVolumeUp = 10;
inline constexpr uint8_t kExtFineVolumeDown = 11;
inline constexpr uint8_t kExtNoteCut = 12;
inline constexpr uint8_t kExtNoteDelay = 13;
inline constexpr uint8_t kExtPatternDelay = 14;
