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
};

TEST(BufferPlayer, PullsAcrossBufferEndsInAnySize) {
  for (uint32_t pull : {1u, 256u, 300u, 1024u, 2500u}) {
    SCOPED_TRACE(pull);
    Ring ring;
    platform::AudioRing r;
    r.buffer[0] = ring.data[0].data();
    r.buffer[1] = ring.data[1].data();
    r.frames = 1024;
    r.refill = &Ring::refill;
    r.context = &ring;
    platform::BufferPlayer player;
    player.begin(r, 1);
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

}  // namespace
