/*
 * Runs the sound and MIDI settings dialogs and reads the header strings of the driver files they
 * list. Field text is edited in local buffers and list choices stay in the list boxes; both reach
 * the global options after the focus loop returns rcAccept, so cancelling leaves the options as
 * they were. Driver names shown on screen come through readDriverFile, which loads the file, and
 * headerString, which checks it and cuts out the text. Accepting sound settings loads a new driver
 * before the other settings are stored, because the permitted sample rate depends on the driver.
 */
#include "config/sound_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_fields.h"
#include "ui/list_box.h"
#include "config/options.h"
#include "engine/driver_file.h"
#include "engine/mixer.h"
#include "engine/player.h"
#include "engine/sound_driver.h"
#include "platform/audio.h"
#include "platform/file.h"
#include "platform/midi.h"
#include "platform/paths.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace config {

namespace {

// At 64 KB the last byte has offset 65535, so a 16-bit header offset can reach the whole of the
// largest file accepted.
constexpr uint32_t kMaxDriverBytes = 0x10000;
constexpr size_t kDeviceNameMax = 80;
// Sizes include the terminating zero: six characters for rate and boost, five for the buffer
// length.
constexpr int kRateFieldBytes = 7, kBoostFieldBytes = 7, kBufferFieldBytes = 6;

// The whole driver file, or 1 (cannot open) / 4 (longer than a driver can be).
int readDriverFile(const std::string& file, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // An empty name gets the same code as a file that cannot be opened, so callers need no separate
  // test for it.
  if (file.empty()) return 1;
  platform::FileHandle handle;
  if (platform::fileOpen(platform::findDataFile(file), platform::OpenMode::read, handle) != 0) return 1;
  uint32_t size = 0, pos = 0, got = 0;
  int rc = 0;
  // The first seek yields the file length through its last argument; the second goes back to the
  // start, without which the read would begin at the end.
  if (platform::fileSeek(handle, 0, platform::SeekFrom::end, size) != 0 ||
      platform::fileSeek(handle, 0, platform::SeekFrom::start, pos) != 0) {
    rc = 1;
  } else if (size > kMaxDriverBytes) {
    rc = 4;
  } else {
    bytes.resize(size);
    // A short read counts as a failure too. An empty file skips the read and returns 0 here;
    // headerString then turns it down with 3 because it has fewer than 8 bytes.
    if (size && (platform::fileRead(handle, bytes.data(), size, got) != 0 || got != size)) rc = 1;
  }
  platform::fileClose(handle);
  return rc;
}

// The header's string at the offset stored at `field`, at most `limit` bytes; 3 / 4 as the
// device name.
int headerString(const std::vector<uint8_t>& bytes, bool midi, uint32_t field, size_t limit,
                 std::string& out) {
  const char* signature = midi ? driverfile::kMidiSignature : driverfile::kSoundSignature;
  // The length is tested first so that memcmp cannot read past the end of a tiny file.
  if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return 3;
  // The offset takes two bytes, so a field at 15 needs a file of at least 17 bytes.
  if (bytes.size() < field + 2) return 4;
  uint32_t offset = driverfile::get16(bytes.data() + field);
  if (offset >= bytes.size()) return 4;
  // The text need not be terminated within the file. With a limit of 80, an offset of 100 and 130
  // bytes in all, n is 30, and strnlen stops there or at an earlier zero.
  size_t n = std::min(limit, bytes.size() - offset);
  const char* text = reinterpret_cast<const char*>(bytes.data() + offset);
  out.assign(text, strnlen(text, n));
  return 0;
}

// Case is ignored, so a name that differs from the saved one only in its capitals does not count
// as a new driver and causes no reload.
bool sameDriver(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The device name line under the buttons: row 17 cleared from column 17 over 45 cells, the name
// at (18, 17). A file that cannot be opened says so in a message box instead; one that is no
// driver gives its code.
void showDeviceName(const std::string& file, bool midi) {
  std::string name;
  int rc = readDriverDeviceName(file, midi, name);
  mouseHide();
  // Clearing comes before the result is looked at, so the previous driver's name does not stay on
  // screen beside an error message.
  writeText(17, 17, 0x1F, "", 45);
  if (rc == 0) writeText(18, 17, 0x1F, name, 43);
  mouseShow();
  if (rc == 1) {
    msgBox("Unable to open driver!", " File I/O Error ", mbOk, 20, 15);
  } else if (rc != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Not a valid driver file (error %d)!", rc);
    msgBox(text, " File I/O Error ", mbOk, 20, 15);
  }
}

// Fills a list with a driver section, the current driver made current when it is listed.
void fillDriverList(CListBox& list, const char* section, const std::string& current) {
  std::vector<std::string> names = driverList(section);
  for (const std::string& name : names) list.addLine(name.c_str());
  // The first match wins. When the current driver is not listed, the list keeps the position it
  // had after filling.
  for (size_t i = 0; i < names.size(); ++i)
    if (sameDriver(names[i], current)) {
      list.goToLine(int(i));
      break;
    }
}

// Gives an empty string for an empty list; the accepting code takes that as no choice and keeps
// the saved driver.
std::string chosenLine(CListBox& list) {
  const char* line = list.count() ? list.currentLine() : nullptr;
  return line ? line : "";
}

// Hands rc back unchanged so that a caller can report the failure and return its code in one
// statement.
int driverFailed(const char* title, const char* second, const std::string& name, int rc) {
  char text[512];
  std::snprintf(text, sizeof text, "Initialization for %s failed with error %d!\n%s", name.c_str(), rc, second);
  msgBox(text, title, mbOk, 10, 10);
  return rc;
}

// ---------------------------------------------------------------------------------------------
// Sound settings

struct SoundFields {
  // The input lines are placed on these arrays, so the struct has to outlive them; the dialog
  // declares it first for that reason.
  char rate[kRateFieldBytes] = {};
  char boost[kBoostFieldBytes] = {};
  char buffer[kBufferFieldBytes] = {};
  long acceptedRate = -1;  // -1 until the rate field was confirmed
};

// What the rate field may hold: 8000 up to the driver's highest rate (44100 in the setup
// program, and while no driver is loaded there is no other highest rate to go by).
uint32_t highestRate(int apply) {
  if (apply && soundDriverFlags() != 0xFFFF) return maxSampleRate();
  return 44100;
}

// Besides judging the text, this records the accepted number for acceptSound. A rejected text
// leaves acceptedRate at its earlier value. With apply 0, 50000 is above 44100 and is refused.
bool checkRate(SoundFields& f, int apply) {
  long value = 0;
  uint32_t highest = highestRate(apply);
  if (!parseNumber(f.rate, NumberText::leadingDecimal, value) || value < kSamplerateMin ||
      value > long(highest)) {
    char text[96];
    std::snprintf(text, sizeof text, "Illegal value entered!\nRange is from 8000 to %u!", highest);
    msgBox(text, " Illegal Input ", mbOk, 20, 5);
    return false;
  }
  f.acceptedRate = value;
  return true;
}

// Stores nothing: acceptSound parses the boost text again and clamps it.
bool checkBoost(const SoundFields& f) {
  long value = 0;
  if (parseNumber(f.boost, NumberText::leadingDecimal, value) && value >= kBoostMin && value <= kBoostMax)
    return true;
  msgBox("Volume boost must be in range from 4 to 256 !", " Boost Volume", mbOk, 10, 10);
  return false;
}

bool checkBuffer(const SoundFields& f) {
  long value = 0;
  // The number has to equal one of the listed lengths; 300 lies between two of them and is
  // refused.
  if (parseNumber(f.buffer, NumberText::leadingDecimal, value))
    for (int choice : kBufferFramesChoices)
      if (value == choice) return true;
  msgBox("Buffer length must be 128, 256, 512 or 1024 frames !", " Buffer Length ", mbOk, 10, 10);
  return false;
}

// The longest a note waits to be heard with the buffer and rate the fields hold, beside the
// buffer field; blank while the buffer field holds none of the lengths.
void showLatency(const SoundFields& f) {
  long frames = 0, rate = 0;
  bool valid = false;
  if (parseNumber(f.buffer, NumberText::leadingDecimal, frames))
    for (int choice : kBufferFramesChoices) valid |= frames == choice;
  // A rate that does not parse or is below the minimum, as while it is still being typed, is
  // replaced by the saved rate so that a figure can still be shown.
  if (!parseNumber(f.rate, NumberText::leadingDecimal, rate) || rate < kSamplerateMin) rate = options.Samplerate;
  char text[16] = "";
  if (valid) std::snprintf(text, sizeof text, "%.1f ms", platform::worstOutputLatencyMs(uint32_t(frames), uint32_t(rate)));
  mouseHide();
  // Written even when text is empty, since the width of 8 is what wipes an outdated figure.
  writeText(62, 12, 0x1F, text, 8);
  mouseShow();
}

// Rate, output format, boost, panning and buffer length to the loaded driver and the mixer;
// output that ran goes on.
void applySound(bool wasRunning) {
  uint16_t flags = soundDriverFlags();
  // 0xFFFF means that no driver is loaded, so there is nothing to configure and the new options
  // simply wait.
  if (flags == 0xFFFF) return;
  bool running = soundOutputRunning();
  // Output is stopped before the buffer length, rate and format change under it, and started again
  // at the end.
  if (running) setPlayback(false);
  setOutputBufferFrames(uint32_t(options.BufferFrames));
  setSampleRate(uint32_t(options.Samplerate));
  // Uses the rate read back from the sound code, not the option, so it has to follow
  // setSampleRate.
  buildPitchTable(uint16_t(soundSampleRate()));
  setOutputFormat(flags & kDriverStereo, flags & kDriver16Bit);
  setBoost(options.Boost);
  applyPanning(options.ForceMono);
  // wasRunning covers a driver change: output may have stopped while the new driver was loaded,
  // and running alone would then leave it silent.
  if (running || wasRunning) setPlayback(true);
}

// Steps 1 to 5 of accepting: the driver first, the other settings only when it loaded.
int acceptSound(int apply, CListBox& list, const SoundFields& f, bool mono) {
  // Has to be sampled before loadSoundDriver, after which the earlier state can no longer be asked
  // for.
  bool wasRunning = apply && soundOutputRunning();
  std::string chosen = chosenLine(list);
  if (!chosen.empty() && !sameDriver(chosen, options.SoundDriver)) {
    // Stored before loading, so the new name stays in the options even when the driver fails.
    options.SoundDriver = chosen;
    if (apply) {
      // A failed load returns here, with boost, mono, buffer length and rate still at their old
      // settings.
      if (int rc = loadSoundDriver(chosen.c_str()))
        return driverFailed(" Sound Driver ", "No playback possible!", chosen, rc);
    }
  }
  long boost = options.Boost, frames = options.BufferFrames;
  parseNumber(f.boost, NumberText::leadingDecimal, boost);
  parseNumber(f.buffer, NumberText::leadingDecimal, frames);
  // The clamp holds even if checkBoost never passed the text: with the limits its message names,
  // 300 becomes 256 and 2 becomes 4.
  options.Boost = int(std::clamp<long>(boost, kBoostMin, kBoostMax));
  options.ForceMono = mono;
  options.BufferFrames = int(frames);
  // A rate field that was never confirmed still has -1 here, and the saved rate is kept.
  long rate = f.acceptedRate >= 0 ? f.acceptedRate : options.Samplerate;
  // checkRate compared against the driver loaded at that time, and the new one may allow less:
  // 44100 confirmed earlier becomes 22050 if that is the new driver's highest rate.
  if (apply && soundDriverFlags() != 0xFFFF) rate = std::min<long>(rate, long(maxSampleRate()));
  options.Samplerate = int(rate);
  if (apply) applySound(wasRunning);
  return 0;
}

}  // namespace

int readDriverDeviceName(const std::string& file, bool midi, std::string& name) {
  name.clear();
  std::vector<uint8_t> bytes;
  // Code 4 from here means a file above 64 KB, while code 4 from headerString means a short file
  // or a bad offset; callers cannot tell the two apart.
  if (int rc = readDriverFile(file, bytes)) return rc;
  return headerString(bytes, midi, midi ? driverfile::kMidiName : driverfile::kSoundName, kDeviceNameMax, name);
}

// Folds all error codes into an empty string, which matches no back end name, so a caller can
// compare the result directly.
std::string driverBackEnd(const std::string& file, bool midi) {
  std::vector<uint8_t> bytes;
  std::string backEnd;
  if (readDriverFile(file, bytes) != 0) return {};
  if (headerString(bytes, midi, midi ? driverfile::kMidiEntry : driverfile::kSoundEntry, 32, backEnd) != 0) return {};
  return backEnd;
}

int soundSettingsDialog(int apply) {
  SoundFields f;
  std::snprintf(f.rate, sizeof f.rate, "%d", options.Samplerate);
  std::snprintf(f.boost, sizeof f.boost, "%d", options.Boost);
  std::snprintf(f.buffer, sizeof f.buffer, "%d", options.BufferFrames);

  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" Sound Settings ");
  CLabel listLabel(18, 8, "sound ~D~evice"), rateLabel(43, 8, "sample ~R~ate"),
      boostLabel(43, 11, "~V~olume:"), bufferLabel(43, 12, "~B~uffer:");
  CListBox list(10000, 18, 9, 23, 5);
  CInputLine rate(10010), boost(10020), buffer(10025);
  placeInputLine(rate, 43, 9, 18, kRateFieldBytes, f.rate);
  placeInputLine(boost, 51, 11, 10, kBoostFieldBytes, f.boost);
  placeInputLine(buffer, 51, 12, 10, kBufferFieldBytes, f.buffer);
  CCheckBox mono(10030, 43, 13, "Force ~m~ono", 18);
  mono.setChecked(options.ForceMono);
  CButton ok(10040, 27, 15, "~O~k", 8), cancel(10050, 43, 15, "~C~ancel", 8);
  fillDriverList(list, "SoundDrivers", options.SoundDriver);

  CFocusLoop loop(context);
  loop.addListBox(list, &listLabel, 4, [&list] { showDeviceName(chosenLine(list), false); });
  // The check needs apply because the upper limit comes from the loaded driver in the tracker and
  // is fixed in the setup program.
  loop.addInputLine(rate, &rateLabel, [&f, apply] { return checkRate(f, apply); });
  loop.addInputLine(boost, &boostLabel, [&f] { return checkBoost(f); });
  loop.addInputLine(buffer, &bufferLabel, [&f] { return checkBuffer(f); });
  // Recomputed from the field texts after an item has run, so the figure follows edits that have
  // not been accepted yet.
  loop.afterRun = [&f](int, int) { showLatency(f); };
  loop.setPostSpaceOnHotKey(loop.addCheckBox(mono));
  loop.setPostSpaceOnHotKey(loop.addButton(ok));
  loop.setPostSpaceOnHotKey(loop.addButton(cancel, true));

  window.open(7, 6, 71, 18);  // wide enough for the latency, centred where it always was
  mouseHide();
  for (CLabel* label : {&listLabel, &rateLabel, &boostLabel, &bufferLabel}) label->draw();
  list.draw();
  rate.draw();
  boost.draw();
  buffer.draw();
  mono.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  // With no drivers listed, the configured one is described instead. This comes after the window
  // is open because a bad file puts up a message box.
  showDeviceName(list.count() ? chosenLine(list) : options.SoundDriver, false);
  showLatency(f);

  int result = loop.run();
  // Runs while the window is still open, so a driver error is reported on top of the dialog.
  int rc = result == rcAccept ? acceptSound(apply, list, f, mono.checked()) : 0;
  window.close();
  return rc;
}

// ---------------------------------------------------------------------------------------------
// MIDI settings

namespace {

constexpr const char* kAllPorts = "all ports";
constexpr const char* kNoSequencer = "(no ALSA sequencer)";

// The sequencer's readable ports under a driver that listens to them; a line that says why
// there are none otherwise.
void fillPortList(CListBox& list, const std::string& driver) {
  list.clearLines();
  // An unreadable driver file gives an empty back end and also ends here, with an empty port list.
  if (driverBackEnd(driver, true) != "rtmidi") {
    list.draw();
    return;
  }
  std::vector<std::string> ports;
  if (platform::listMidiInputPorts(ports) != 0) {
    list.addLine(kNoSequencer);
    list.draw();
    return;
  }
  list.addLine(kAllPorts);
  int current = 0;
  for (size_t i = 0; i < ports.size(); ++i) {
    list.addLine(ports[i].c_str());
    if (ports[i] == options.MidiPort) current = int(i) + 1;
  }
  // A saved port that is not there now stays chosen, shown at the end.
  if (!options.MidiPort.empty() && current == 0) {
    list.addLine(options.MidiPort.c_str());
    current = list.count() - 1;
  }
  // With no saved port, current is still 0 and the entry for all ports is chosen.
  list.goToLine(current);
  list.draw();
}

}  // namespace

int midiSettingsDialog(int apply) {
  CEventContext context(CEventContext::kModal);
  CWindow window(0);
  window.setTitle(" MIDI Settings ");
  CLabel listLabel(18, 8, "MIDI ~D~evice"), portLabel(18, 18, "input ~P~ort");
  CListBox list(10000, 18, 9, 42, 5);
  CListBox ports(10030, 18, 19, 42, 4);
  CButton ok(10010, 23, 15, "~O~k", 8), cancel(10020, 39, 15, "~C~ancel", 8);
  fillDriverList(list, "MidiDrivers", options.MidiDriver);

  CFocusLoop loop(context);
  // Another driver may have another back end, so the port list is rebuilt together with the device
  // name.
  loop.addListBox(list, &listLabel, 4, [&list, &ports] {
    showDeviceName(chosenLine(list), true);
    fillPortList(ports, chosenLine(list));
  });
  loop.addListBox(ports, &portLabel, 4, nullptr);
  loop.addButton(ok);
  loop.addButton(cancel, true);

  window.open(15, 6, 63, 23);
  mouseHide();
  listLabel.draw();
  portLabel.draw();
  list.draw();
  ok.draw();
  cancel.draw();
  mouseShow();
  std::string shown = list.count() ? chosenLine(list) : options.MidiDriver;
  // The port list is drawn in here on each path, which is why it is not among the controls drawn
  // above.
  fillPortList(ports, shown);
  showDeviceName(shown, true);

  int result = loop.run();
  int rc = 0;
  if (result == rcAccept) {
    std::string port = chosenLine(ports);
    // All ports is saved as an empty string. An empty list or the line about the missing sequencer
    // is no choice, and the saved port survives it.
    if (ports.count() > 0 && port != kNoSequencer) options.MidiPort = port == kAllPorts ? "" : port;
    std::string chosen = chosenLine(list);
    if (!chosen.empty() && !sameDriver(chosen, options.MidiDriver)) {
      options.MidiDriver = chosen;
      if (apply) {
        // The port is passed on before the driver is loaded, so it is already set when the driver
        // starts.
        platform::setMidiInputPort(options.MidiPort);
        if (int code = loadMidiDriver(chosen.c_str()))
          rc = driverFailed(" MIDI Driver ", "No MIDI input possible!", chosen, code);
      }
    }
  }
  window.close();
  return rc;
}

}  // namespace config
