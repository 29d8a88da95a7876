// The cell fields and the 23 effect commands: what each does on its row (tick 0) and, through the
// voice's stored tick routine, on ticks 1 to speed - 1. All of it runs in the audio callback.
#include <algorithm>

#include "engine/model/effect_numbers.h"
#include "engine/player_internal.h"

namespace player_detail {

namespace {

inline const int8_t* waveOrSine(const int8_t* wave) { return wave ? wave : waveTables[0]; }

// Floor division by a power of two for possibly negative products (>> rounds down).
inline int floorShift(int value, int bits) { return value >> bits; }

// --- Tick routines ------------------------------------------------------------------------

// The parameter holds the two intervals in its high and low byte (0x0407: +4, +7), as the module
// readers convert them, the S3M writer writes them back and the track editor types them in hex.
void arpeggioTick(int c, uint8_t tick) {
  const Voice& v = voices[c];
  int semitones = 0;
  switch (tick % 3) {
    case 1: semitones = v.arpeggio >> 8; break;
    case 2: semitones = v.arpeggio & 0xFF; break;
  }
  setStepFrom(c, v.pitch + semitones * 128);
}

void slideTick(int c, uint8_t) {
  Voice& v = voices[c];
  v.pitch = uint16_t(clampPitch(v.pitch + v.slideSpeed));
  setStepFrom(c, v.pitch);
}

void tonePortamentoStep(int c) {
  Voice& v = voices[c];
  int pitch = v.pitch, target = v.portaTarget;
  if (pitch < target)
    pitch = std::min(pitch + v.portaSpeed, target);
  else if (pitch > target)
    pitch = std::max(pitch - v.portaSpeed, target);
  v.pitch = uint16_t(clampPitch(pitch));
  setStepFrom(c, v.pitch & v.glissandoMask);
}
void tonePortamentoTick(int c, uint8_t) { tonePortamentoStep(c); }

void vibratoStep(int c) {
  Voice& v = voices[c];
  const int speed = v.vibratoParam >> 8, depth = v.vibratoParam & 255;
  int offset = floorShift(waveOrSine(v.vibratoWave)[v.vibratoPos & 63] * depth, 6);
  setStepFrom(c, v.pitch + offset);
  v.vibratoPos = uint8_t((v.vibratoPos + speed) & 63);
}
void vibratoTick(int c, uint8_t) { vibratoStep(c); }

void tremoloTick(int c, uint8_t) {
  Voice& v = voices[c];
  const int speed = v.tremoloParam >> 8, depth = int8_t(v.tremoloParam & 255);
  int level = v.volume + floorShift(waveOrSine(v.tremoloWave)[v.tremoloPos & 63] * depth, 7);
  setLevelsFor(c, clampVolume(level));  // the output levels only; `volume` stays
  v.tremoloPos = uint8_t((v.tremoloPos + speed) & 63);
}

// A remembered parameter with a 255 byte is a fine slide: it acted once on its row (see
// fineVolumeSlide) and has nothing to do on the ticks. Without this test the combined slides
// (6, 7) would add 255 − lo per tick and jump to full volume.
inline bool isFineSlide(uint16_t p) { return (p & 255) == 255 || (p >> 8) == 255; }

void volumeSlideStep(int c) {
  Voice& v = voices[c];
  if (isFineSlide(v.volumeSlide)) return;
  v.volume = clampVolume(v.volume + (v.volumeSlide >> 8) - (v.volumeSlide & 255));
  updateLevels(c);
}
void volumeSlideTick(int c, uint8_t) { volumeSlideStep(c); }
void portaVolumeSlideTick(int c, uint8_t) {
  volumeSlideStep(c);
  tonePortamentoStep(c);
}
void vibratoVolumeSlideTick(int c, uint8_t) {
  volumeSlideStep(c);
  vibratoStep(c);
}

// The once-only part of a fine volume slide: true when the parameter was one.
bool fineVolumeSlide(int c) {
  Voice& v = voices[c];
  const uint8_t up = uint8_t(v.volumeSlide >> 8), down = uint8_t(v.volumeSlide & 255);
  if (down == 255)
    v.volume = clampVolume(v.volume + up);
  else if (up == 255)
    v.volume = clampVolume(v.volume - down);
  else
    return false;
  updateLevels(c);
  return true;
}

void panningSlideTick(int c, uint8_t) {
  Voice& v = voices[c];
  if (song.monoOutput) return;
  v.panLeft = clampVolume(v.panLeft + int8_t(v.effectValue >> 8));
  v.panRight = clampVolume(v.panRight + int8_t(v.effectValue & 255));
  updateLevels(c);
}

void cutNow(int c) {
  voices[c].volume = 0;
  voiceSetLevels(c, 0, 0);
}
void cutTick(int c, uint8_t tick) {
  if (tick >= voices[c].effectValue) cutNow(c);
}

void delayTick(int c, uint8_t tick) {
  Voice& v = voices[c];
  if (tick != v.effectValue || v.track == 0) return;
  const TrackCell cell = reinterpret_cast<const TrackCell*>(flatPointer(v.track))[player.playingRow];
  if (cell.note == 0) return;
  applyInstrument(c, cell);
  applyNote(c, cell);
  applyVolumeColumn(c, cell);
}

void retriggerTick(int c, uint8_t) {
  Voice& v = voices[c];
  if (++v.retrigCount < v.effectValue) return;
  v.retrigCount = 0;
  restartSample(c);
  const int value = v.retrigValue;
  switch (v.retrigMode & 15) {
    case 1: v.volume = clampVolume(v.volume - value); break;
    case 2: v.volume = clampVolume(v.volume + value); break;
    case 3: v.volume = clampVolume(v.volume * (value >> 4) / std::max(value & 15, 1)); break;
    default: break;  // modes 0 and 4 to 15 keep the volume
  }
  updateLevels(c);
}

void tremorTick(int c, uint8_t) {
  Voice& v = voices[c];
  ++v.tremorCount;
  if (!v.tremorSilent) {
    if (v.tremorCount >= v.tremorOn) {
      voiceSetLevels(c, 0, 0);
      v.tremorSilent = true;
      v.tremorCount = 0;
    }
  } else if (v.tremorCount >= v.tremorOff) {
    voiceSetLevels(c, v.tremorLevels[0], v.tremorLevels[1]);
    v.tremorSilent = false;
    v.tremorCount = 0;
  }
}

// --- Row actions --------------------------------------------------------------------------

// Pattern loop (extended 6). The loop start is the row being played; a start of 255 is the
// pattern start.
void patternLoop(int c, uint8_t count) {
  Voice& v = voices[c];
  if (count == 0) {
    v.loopRow = player.playingRow;
    return;
  }
  if (v.loopCount == 0) {
    v.loopActive ^= 1;
    if (!v.loopActive) return;  // the last pass: the loop is finished
    v.loopCount = count;
  }
  player.currentRow = v.loopRow == kNoLoopRow || v.loopRow == 0 ? kRowBeforeStart : uint8_t(v.loopRow - 1);
  --v.loopCount;
}

void extended(int c, uint8_t sub, uint8_t value) {
  Voice& v = voices[c];
  switch (sub) {
    case kExtFinePortaUp: v.pitch = uint16_t(clampPitch(v.pitch + value)); setStepFrom(c, v.pitch); break;
    case kExtFinePortaDown: v.pitch = uint16_t(clampPitch(v.pitch - value)); setStepFrom(c, v.pitch); break;
    case kExtGlissando: v.glissandoMask = value ? kWholeSemitones : kAllUnits; break;
    case kExtVibratoWave: v.vibratoWave = waveTables[value & 3]; break;
    case kExtFinetune: setStepFrom(c, v.pitch + 2 * value); break;  // finetune: `pitch` itself stays
    case kExtPatternLoop: patternLoop(c, value); break;
    case kExtTremoloWave: v.tremoloWave = waveTables[value & 3]; break;
    case kExtRetrigger:
      v.effectValue = value;
      v.retrigCount = 0;
      v.tickEffect = retriggerTick;
      break;
    case kExtFineVolumeUp: v.volume = clampVolume(v.volume + value); updateLevels(c); break;
    case kExtFineVolumeDown: v.volume = clampVolume(v.volume - value); updateLevels(c); break;
    case kExtNoteCut:
      v.effectValue = value;
      v.tickEffect = cutTick;
      if (value == 0) cutNow(c);
      break;
    case kExtNoteDelay:
      if (value != 0) {
        v.effectValue = value;
        v.tickEffect = delayTick;  // when value >= speed the tick never comes: no note
      }
      break;
    case kExtPatternDelay: player.patternDelay = value; break;
    default: break;  // 0, 8 and 15 do nothing
  }
}

// Remembered speed and depth (vibrato, tremolo): a byte of 0 keeps the old one.
uint16_t mergeSpeedDepth(uint16_t old, uint8_t hi, uint8_t lo) {
  return uint16_t((hi ? hi : old >> 8) << 8 | (lo ? lo : old & 255));
}

void multiRetrigger(int c, uint8_t hi, uint8_t lo, TickEffect before) {
  Voice& v = voices[c];
  const int interval = (hi >> 4) ? (hi >> 4) : (v.retrigMode >> 4);
  const int mode = hi & 15;
  int value = lo ? lo : v.retrigValue;
  if (mode >= 3) {
    if ((value & 0xF0) == 0) value |= 0x10;
    if ((value & 0x0F) == 0) value |= 0x01;
  }
  v.retrigMode = uint8_t(interval << 4 | mode);
  v.retrigValue = uint8_t(value);
  v.effectValue = uint16_t(interval);
  if (before != retriggerTick) v.retrigCount = 0;
  v.tickEffect = retriggerTick;
}

void tremor(int c, uint16_t p) {
  Voice& v = voices[c];
  if (p != 0) {
    if (p >> 8) v.tremorOn = uint8_t(p >> 8);
    if (p & 255) v.tremorOff = uint8_t(p & 255);
    // In the silent phase the current levels are 0; saving those would silence the voice for
    // good, so the levels of its volume are saved instead.
    if (v.tremorSilent) {
      v.tremorLevels[0] = uint8_t(v.volume * v.panLeft / 64);
      v.tremorLevels[1] = uint8_t(v.volume * v.panRight / 64);
    } else {
      v.tremorLevels[0] = mixVoices[c].leftLevel;
      v.tremorLevels[1] = mixVoices[c].rightLevel;
    }
    v.tremorCount = 0;
  }
  v.tickEffect = tremorTick;
}

}  // namespace

void applyInstrument(int c, const TrackCell& cell) {
  // Numbers above 64 name no instrument a cell can hold: ignored.
  if (cell.instrument < 1 || cell.instrument > kInstrumentCount) return;
  Voice& v = voices[c];
  const Instrument& in = song.instruments[cell.instrument - 1];
  v.instrument = uint8_t(cell.instrument - 1);
  if (cell.volume == 0) {
    v.volume = clampVolume(in.volume);
    updateLevels(c);
  }
  v.c2Rate = in.c2Rate ? in.c2Rate : kDefaultC2Rate;
  const bool hasData = in.sample != 0 && in.length != 0;
  const uint32_t end = std::min(in.loopEnd, in.length);
  v.sampleStart = hasData ? in.sample : 0;
  v.endAddress = hasData ? in.sample + end : 0;
  v.loopStartAddress = hasData && in.loopStart >= 0 && uint32_t(in.loopStart) < end ? in.sample + in.loopStart : kNoLoop;
  // The playing sound is not restarted. If it is this sample it takes the new end and loop at
  // once; a sound of another sample keeps its own until the next note, so it never plays bytes
  // that are not its own.
  voiceChangeInstrument(c, v.sampleStart, v.endAddress, v.loopStartAddress);
}

void applyNote(int c, const TrackCell& cell) {
  Voice& v = voices[c];
  if (cell.note == kNoteKeyOff) {
    voiceStop(c);
    return;
  }
  if (cell.note < 1 || cell.note > kHighestNote) return;
  v.pitch = uint16_t((cell.note - 1) * 128);
  setStepFrom(c, v.pitch);
  // A note whose instrument has no sample data silences the voice rather than letting the old
  // sound go on at the new pitch.
  if (v.sampleStart)
    voiceStartSound(c, v.sampleStart, 0, v.endAddress, v.loopStartAddress);
  else
    voiceStop(c);
}

void applyVolumeColumn(int c, const TrackCell& cell) {
  if (cell.volume == 0) return;
  // Bytes above 65 name volumes above 64: they play at 64.
  voices[c].volume = clampVolume(cell.volume - 1);
  updateLevels(c);
}

void restartSample(int c) {
  const Voice& v = voices[c];
  if (v.sampleStart) voiceStartSound(c, v.sampleStart, 0, v.endAddress, v.loopStartAddress);
}

void rowAction(int c, const TrackCell& cell) {
  Voice& v = voices[c];
  const uint8_t e = cell.effect;
  if (e > kFxTremor || e == kFxContinue) return;  // unknown numbers and "continue" keep the running effect
  uint16_t p = cell.parameter();
  const uint8_t hi = uint8_t(p >> 8), lo = uint8_t(p & 255);
  const TickEffect before = v.tickEffect;
  v.tickEffect = nullptr;
  switch (e) {
    case kFxArpeggio:
      if (p) v.arpeggio = p;
      v.tickEffect = arpeggioTick;
      break;
    case kFxPortaUp:
      if (p) v.slideSpeed = int16_t(std::min<int>(p, 32767));
      v.tickEffect = slideTick;
      break;
    case kFxPortaDown:
      if (p) v.slideSpeed = int16_t(-std::min<int>(p, 32767));
      v.tickEffect = slideTick;
      break;
    case kFxTonePorta:
    case kFxTonePortaSlide:
      if (cell.note >= 1 && cell.note <= kHighestNote) v.portaTarget = uint16_t((cell.note - 1) * 128);
      if (e == kFxTonePorta) {
        if (p) v.portaSpeed = p;
        v.tickEffect = tonePortamentoTick;
      } else {
        if (p) v.volumeSlide = p;
        fineVolumeSlide(c);
        v.tickEffect = portaVolumeSlideTick;
      }
      break;
    case kFxVibrato:
      v.vibratoParam = mergeSpeedDepth(v.vibratoParam, hi, lo);
      v.tickEffect = vibratoTick;
      break;
    case kFxVibratoSlide:
      if (p) v.volumeSlide = p;
      fineVolumeSlide(c);
      v.tickEffect = vibratoVolumeSlideTick;
      break;
    case kFxTremolo:
      v.tremoloParam = mergeSpeedDepth(v.tremoloParam, hi, lo);
      v.tickEffect = tremoloTick;
      break;
    case kFxSampleOffset:
      if (v.sampleStart) voiceStartSound(c, v.sampleStart, uint32_t(p) * 16, v.endAddress, v.loopStartAddress);
      break;
    case kFxVolumeSlide: {
      if (p) v.volumeSlide = p;
      if (!fineVolumeSlide(c)) v.tickEffect = volumeSlideTick;
      break;
    }
    case kFxPositionJump:
      // A jump past the end of the sequence starts the song again from its first entry. The next
      // row tick enters the entry after sequencePosition, hence the - 1 (0 - 1 wraps to 255,
      // whose successor is entry 0).
      player.sequencePosition = uint8_t((lo < song.sequenceLength ? lo : 0) - 1);
      player.currentRow = kRowBreakPending;
      break;
    case kFxPatternBreak:
      player.breakRow = p;
      player.currentRow = kRowBreakPending;
      break;
    case kFxExtended: extended(c, hi, lo); break;
    case kFxSpeed:
      if (lo) {
        player.ticksPerSecond = lo;
        player.samplesPerTick = uint16_t(std::clamp<uint32_t>(roundedQuotient(player.mixRate, lo), 1, 65535));
      }
      if (hi) player.speed = hi;
      break;
    case kFxTempo: {
      // Tempos below 3 give (next to) no tick at all: the command is ignored, the tempo stays.
      if (p < 3) break;
      uint32_t tps = roundedQuotient(uint32_t(p) * 2, 5);
      player.ticksPerSecond = uint16_t(tps);
      player.samplesPerTick = uint16_t(std::clamp<uint32_t>(roundedQuotient(player.mixRate, tps), 1, 65535));
      break;
    }
    case kFxPanning:
      // Mono output plays every channel at 64/64, whatever the song's panning commands say.
      if (song.monoOutput) break;
      v.panLeft = clampVolume(hi);
      v.panRight = clampVolume(lo);
      updateLevels(c);
      break;
    case kFxPanningSlide:
      v.effectValue = p;
      v.tickEffect = panningSlideTick;
      break;
    case kFxRelativeOffset: voiceMoveSound(c, int16_t(p)); break;
    case kFxMultiRetrigger: multiRetrigger(c, hi, lo, before); break;
    case kFxTremor: tremor(c, p); break;
    default: break;  // kFxNone, kFxNoAction and kFxVolume only end the running effect
  }
  // Tremor left in its silent phase would keep the voice mute after the command has ended.
  if (before == tremorTick && v.tickEffect != tremorTick && v.tremorSilent) {
    v.tremorSilent = false;
    updateLevels(c);
  }
}

}  // namespace player_detail
