// A song saved as S3M and opened again is the song it was, as far as S3M carries it, and plays
// as its KVS does: random songs within what S3M holds, from a fixed seed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../formats/format_fixture.h"
#include "engine/model/song.h"
#include "formats/load.h"
#include "formats/readers.h"
#include "platform/process.h"

namespace {

// The program's own render of a module, 16-bit stereo, in a process of its own as a user runs it.
Bytes rendered(const std::string& module, const std::string& wav, uint32_t rate) {
  std::string output;
  int exitCode = -1;
  platform::SpawnOptions options;
  options.output = &output;
  EXPECT_EQ(platform::spawnAndWait({std::string(KORVAN_BIN_DIR) + "/korvan", "--render", wav, "--format", "16s",
                                    "--rate", std::to_string(rate), module},
                                   exitCode, options),
            0);
  EXPECT_EQ(exitCode, 0) << output;
  std::ifstream in(wav, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Everything S3M carries of a song, cell by cell per pattern and channel.
struct CarriedSong {
  std::string name;
  int channels, speed, tempo;
  std::vector<int> sequence;
  std::vector<std::array<int, 2>> panning;
  std::vector<TrackCell> cells;  // pattern by pattern, channel by channel, row by row
  SongImage instruments;         // of which the slots are compared
  bool operator==(const CarriedSong&) const = default;
};

CarriedSong carried() {
  CarriedSong s;
  s.name = song.songName;
  s.channels = song.channelCount;
  s.speed = song.initialSpeed;
  s.tempo = song.initialTempo;
  for (int e = 0; e < song.sequenceLength; ++e) s.sequence.push_back(song.sequence[e]);
  for (int c = 0; c < song.channelCount; ++c) s.panning.push_back({song.panning[c].left, song.panning[c].right});
  for (int p = 0; p < song.patternCount; ++p)
    for (int c = 0; c < song.channelCount; ++c)
      for (int r = 0; r < kRowsPerTrack; ++r) s.cells.push_back(getCell(patternTrack(p, c), r));
  SongImage all = songImage();
  s.instruments = SongImage{};
  s.instruments.slots = all.slots;
  s.instruments.instruments = all.instruments;
  return s;
}

std::string difference(const CarriedSong& a, const CarriedSong& b) {
  if (a.name != b.name) return "name";
  if (a.channels != b.channels) return "channels";
  if (a.speed != b.speed || a.tempo != b.tempo) return "speed or tempo";
  if (a.sequence != b.sequence) return "sequence";
  if (a.panning != b.panning) return "panning";
  for (size_t k = 0; k < a.cells.size() && k < b.cells.size(); ++k)
    if (!(a.cells[k] == b.cells[k])) {
      const size_t perPattern = size_t(a.channels) * kRowsPerTrack;
      return "pattern " + std::to_string(k / perPattern) + " channel " +
             std::to_string(k % perPattern / kRowsPerTrack) + " row " + std::to_string(k % kRowsPerTrack) +
             " note " + std::to_string(a.cells[k].note) + "/" + std::to_string(b.cells[k].note) + " effect " +
             std::to_string(a.cells[k].effect) + "/" + std::to_string(b.cells[k].effect) + " parameter " +
             std::to_string(a.cells[k].parameter()) + "/" + std::to_string(b.cells[k].parameter());
    }
  if (a.cells.size() != b.cells.size()) return "pattern count";
  if (!(a.instruments == b.instruments)) return firstDifference(a.instruments, b.instruments);
  return "";
}

// A random song of what S3M holds: up to 16 channels, notes C-0 to B-7, key-offs, volumes,
// effects whose S3M commands read back as they are (nonzero values, for S3M's commands share
// remembered ones), and pan positions of S3M's 16; tempos at whole ticks a second that the
// peers count as the player does, so that the writer adds no tempo command of its own.
void randomSong(std::mt19937& rng) {
  auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const int channels = pick(1, 16);
  ASSERT_EQ(newSong(channels), 0);
  const int patterns = pick(1, 3);
  ASSERT_EQ(setPatternCount(patterns), 0);
  ASSERT_EQ(makeDistinctTracks(), 0);
  song.sequenceLength = uint16_t(pick(1, 3));
  for (int e = 0; e < song.sequenceLength; ++e) song.sequence[e] = uint8_t(pick(0, patterns - 1));
  const std::string name = "song " + std::to_string(pick(0, 99999));
  std::snprintf(song.songName, sizeof song.songName, "%s", name.c_str());
  song.initialSpeed = uint16_t(pick(2, 6));
  song.initialTempo = uint16_t(5 * pick(20, 51));  // 100 to 255, an even number of ticks a second
  static const uint8_t kRights[] = {0, 4, 17, 30, 32, 47, 64};
  for (int c = 0; c < channels; ++c) {
    const uint8_t right = kRights[pick(0, 6)];
    song.panning[c] = ChannelPanning{uint8_t(64 - right), right};
  }
  const int instruments = pick(1, 6);
  for (int i = 1; i <= instruments; ++i) {
    Instrument& in = instrumentSlot(i);
    const uint32_t length = uint32_t(pick(200, 6000));
    ASSERT_EQ(allocateInstrumentSample(i, length), 0);
    // A wave of its own per slot: a pitch, a shape and a loud or soft part.
    for (uint32_t k = 0; k < length; ++k)
      flatPointer(in.sample)[k] = uint8_t(int8_t(std::lround(100 * std::sin(k * (0.05 + 0.03 * i)) *
                                                           (k < length / 2 ? 1.0 : 0.5))));
    const bool loops = pick(0, 1);
    in.loopStart = loops ? pick(0, int(length) / 2) : -1;
    in.loopEnd = loops ? uint32_t(pick(in.loopStart + 10, int(length))) : length;
    in.volume = uint8_t(pick(20, 64));
    in.c2Rate = uint16_t(pick(4000, 22000));
    std::snprintf(in.name, sizeof in.name, "instrument %d", i);
    std::snprintf(in.fileName, sizeof in.fileName, "SMP%d.NTI", i);
  }
  countInstruments();
  struct Effect {
    uint8_t effect;
    int (*parameter)(std::mt19937&);
  };
  static const std::vector<Effect> kEffects = {
      {1, [](std::mt19937& r) { auto n = std::uniform_int_distribution<int>(1, 15); return n(r) * 256 + n(r); }},
      {5, [](std::mt19937& r) { auto n = std::uniform_int_distribution<int>(1, 15); return n(r) * 256 + n(r) * 8; }},
      {8, [](std::mt19937& r) { auto n = std::uniform_int_distribution<int>(1, 15); return n(r) * 256 + n(r); }},
      {4, [](std::mt19937& r) { return std::uniform_int_distribution<int>(1, 255)(r) * 8; }},
  };
  for (int p = 0; p < patterns; ++p)
    for (int c = 0; c < channels; ++c)
      for (int r = 0; r < kRowsPerTrack; ++r) {
        const int kind = pick(0, 9);
        if (kind >= 5) continue;  // half the cells empty
        int note = kind == 4 ? kNoteKeyOff : pick(1, kHighestNote);
        int instrument = note == kNoteKeyOff ? 0 : pick(0, instruments);
        int volume = pick(0, 2) == 0 ? pick(1, 65) : 0;
        int effect = 0, parameter = 0;
        if (pick(0, 3) == 0) {
          const Effect& e = kEffects[size_t(pick(0, int(kEffects.size()) - 1))];
          effect = e.effect;
          parameter = e.parameter(rng);
        }
        setCell(patternTrack(p, c), r, note, instrument, volume, effect, parameter);
      }
}

// RMS of every 100 ms of one side of a 16-bit stereo WAVE file, and of the whole side: the
// sides apart, so that a channel panned elsewhere shows.
struct Loudness {
  std::vector<double> envelope;
  double rms = 0;
};
Loudness loudness(const Bytes& wav, uint32_t rate, int side) {
  Loudness l;
  const size_t frames = wav.size() < 44 ? 0 : (wav.size() - 44) / 4, block = rate / 10;
  double total = 0;
  for (size_t start = 0; start + block <= frames; start += block) {
    double sum = 0;
    for (size_t f = start; f < start + block; ++f) {
      const double v = int16_t(le16At(wav, 44 + 4 * f + 2 * side));
      sum += v * v;
    }
    total += sum;
    l.envelope.push_back(std::sqrt(sum / double(block)));
  }
  l.rms = std::sqrt(total / std::max<double>(1, double(block) * double(l.envelope.size())));
  return l;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return a == b ? 1 : 0;
  double ma = 0, mb = 0;
  for (size_t k = 0; k < n; ++k) ma += a[k], mb += b[k];
  ma /= double(n), mb /= double(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t k = 0; k < n; ++k) ab += (a[k] - ma) * (b[k] - mb), aa += (a[k] - ma) * (a[k] - ma), bb += (b[k] - mb) * (b[k] - mb);
  if (aa == 0 || bb == 0) return aa == bb ? 1 : 0;
  return ab / std::sqrt(aa * bb);
}

class S3mRoundTripTest : public FormatTest {};

TEST_F(S3mRoundTripTest, RandomSongsComeBackAsTheyWereAndSoundAsTheirKvs) {
  constexpr int kRuns = 200;
  constexpr uint32_t kRate = 11025;
  std::mt19937 rng(20270103);
  double worstCorrelation = 1, worstDecibels = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    randomSong(rng);
    if (HasFatalFailure()) return;
    const CarriedSong before = carried();
    ASSERT_EQ(writeKvs(path("song.kvs")), 0);
    ASSERT_EQ(writeS3m(path("song.s3m")), 0);
    ASSERT_EQ(loadModuleFile(path("song.s3m")), 0);
    const std::string diff = difference(before, carried());
    EXPECT_EQ(diff, "");
    if (!diff.empty()) continue;
    const Bytes kvsWav = rendered(path("song.kvs"), path("kvs.wav"), kRate);
    const Bytes s3mWav = rendered(path("song.s3m"), path("s3m.wav"), kRate);
    for (int side = 0; side < 2; ++side) {
      const Loudness kvs = loudness(kvsWav, kRate, side), s3m = loudness(s3mWav, kRate, side);
      ASSERT_GE(kvs.envelope.size(), 2u);
      EXPECT_EQ(kvs.envelope.size(), s3m.envelope.size());
      const double r = correlation(kvs.envelope, s3m.envelope);
      const double decibels = kvs.rms > 0 && s3m.rms > 0 ? 20 * std::log10(s3m.rms / kvs.rms) : kvs.rms == s3m.rms ? 0 : 99;
      EXPECT_GE(r, 0.99) << "side " << side;
      EXPECT_LE(std::abs(decibels), 0.5) << "side " << side;
      worstCorrelation = std::min(worstCorrelation, r);
      if (std::abs(decibels) > std::abs(worstDecibels)) worstDecibels = decibels;
    }
  }
  RecordProperty("runs", kRuns);
  std::printf("%d runs: lowest envelope correlation %.4f, largest RMS difference %.3f dB\n", kRuns,
              worstCorrelation, worstDecibels);
}

}  // namespace
