// The buffer walk every audio back end shares, with the odd pull sizes a sound server asks for.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"

namespace {

// Two 1,024-frame mono 8-bit buffers; every refill writes its call number into the buffer it
// is given (buffer 0 first, then alternating), so the pulled stream tells the order.
struct Ring {
  std::vector<uint8_t> data[2] = {std::vector<uint8_t>(1024), std::vector<uint8_t>(1024)};
  int refills = 0;
  static void refill(void* self) {
    auto* r = static_cast<Ring*>(self);
    ++r->refills;
    std::fill(r->data[(r->refills - 1) & 1].begin(), r->data[(r->refills - 1) & 1].end(), uint8_t(r->refills));
  }
  platform::AudioRing audioRing() {
    platform::AudioRing r;
    r.buffer[0] = data[0].data();
    r.buffer[1] = data[1].data();
    r.frames = 1024;
    r.refill = &Ring::refill;
    r.context = this;
    return r;
  }
};

TEST(BufferPlayer, PullsAcrossBufferEndsInAnySize) {
  for (uint32_t pull : {1u, 256u, 300u, 1024u, 2500u}) {
    SCOPED_TRACE(pull);
    Ring ring;
    platform::BufferPlayer player;
    player.begin(ring.audioRing(), 1);
    std::vector<uint8_t> heard;
    const uint32_t total = 5 * 1024 + 17;
    std::vector<uint8_t> chunk(pull);
    while (heard.size() < total) {
      uint32_t n = std::min<uint32_t>(pull, total - uint32_t(heard.size()));
      player.pull(chunk.data(), n);
      heard.insert(heard.end(), chunk.begin(), chunk.begin() + n);
    }
    // Both buffers are filled before anything is heard, then one refill per finished buffer.
    EXPECT_EQ(ring.refills, 2 + 5);
    for (uint32_t i = 0; i < total; ++i)
      if (heard[i] != i / 1024 + 1) {
        ADD_FAILURE() << "frame " << i << " came from refill " << int(heard[i]);
        break;
      }
    uint32_t buffer = 9, frame = 9;
    player.position(buffer, frame);
    EXPECT_EQ(buffer, 1u);  // the sixth buffer heard is buffer 1
    EXPECT_EQ(frame, 17u);
  }
}

// A device that holds 256 frames of its own and pulls 256 at a time at 44,100 Hz: what it was
// given lasts 11,609 microseconds. A pull that ends later than that after the one before came
// after silence.
uint64_t gNow = 0;
uint64_t fakeNow() { return gNow; }

TEST(BufferPlayer, PullsThatComeAfterTheDeviceRanDryAreCounted) {
  struct Case {
    const char* what;
    std::vector<uint64_t> gaps;  // microseconds between the ends of pulls
    uint64_t late;
  } cases[] = {
      {"on time", {5805, 5805, 5805, 5805}, 0},
      {"jitter within what the device holds", {1000, 11000, 2000, 11609}, 0},
      {"one stall", {5805, 11610, 5805}, 1},
      {"a long stall and another", {50000, 5805, 20000}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ring ring;
    const platform::AudioRing r = ring.audioRing();
    platform::BufferPlayer player;
    player.begin(r, 1);
    player.countLateness(256, 44100, &fakeNow);
    std::vector<uint8_t> chunk(256);
    gNow = 1000000;
    player.pull(chunk.data(), 256);  // the first pull has nothing before it
    for (uint64_t gap : c.gaps) {
      gNow += gap;
      player.pull(chunk.data(), 256);
    }
    EXPECT_EQ(player.latePulls(), c.late);
    // A new run starts counting afresh.
    player.begin(r, 1);
    EXPECT_EQ(player.latePulls(), 0u);
  }
}

TEST(OutputLatency, BothBuffersAndTheDevicesOwnAreWaitedFor) {
  EXPECT_NEAR(platform::worstOutputLatencyMs(1024, 44100), 52.2, 0.05);
  EXPECT_NEAR(platform::worstOutputLatencyMs(256, 44100), 14.5, 0.05);
  EXPECT_NEAR(platform::worstOutputLatencyMs(128, 44100), 7.3, 0.05);  // the device keeps 64
  EXPECT_NEAR(platform::worstOutputLatencyMs(1024, 22050), 104.5, 0.05);
  EXPECT_EQ(platform::worstOutputLatencyMs(256, 0), 0);
}

}  // namespace
