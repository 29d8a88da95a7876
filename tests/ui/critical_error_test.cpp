#include "ui/critical_error.h"

#include "platform/file.h"

#include <vector>

#include "ui_test_support.h"

using namespace uitest;

namespace {

class CriticalErrorTest : public Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    for (int y = 0; y < 34; ++y)
      for (int x = 0; x < 132; ++x) platform::screenCellAt(x, y) = uint16_t(((x + y) % 7 + 1) << 12 | (x % 26 + 'a'));
    before.assign(platform::screenCells(), platform::screenCells() + 132 * 34);
  }
  void expectScreenAsBefore() {
    for (int i = 0; i < 132 * 34; ++i) ASSERT_EQ(platform::screenCells()[i], before[i]) << i;
  }
  std::vector<uint16_t> before;
};

TEST_F(CriticalErrorTest, DriveNotReadyRetryAndAbort) {
  then([] {
    // The title names the drive; the text and the actions DOS allows are shown.
    EXPECT_EQ(textAt(27, 5, 27), " Critical error on drive A ");
    EXPECT_EQ(attrAt(27, 5), 0x4B);
    EXPECT_EQ(textAt(30, 7, 16), "Drive not ready!");
    EXPECT_EQ(textAt(30, 9, 7), "(R)etry");
    EXPECT_EQ(textAt(30, 10, 7), "(A)bort");
    EXPECT_EQ(attrAt(30, 7), 0xF7);
    key('i');  // ignore is not allowed here
    key('r');
  });
  EXPECT_EQ(criticalErrorHandler(0, 2, ceAllowRetry | ceAllowFail), ceRetry);
  expectScreenAsBefore();
  key('A');
  EXPECT_EQ(criticalErrorHandler(0, 2, ceAllowRetry | ceAllowFail), ceFail);
  expectScreenAsBefore();
  key('i');
  EXPECT_EQ(criticalErrorHandler(2, 0, ceAllowIgnore), ceIgnore);
}

TEST_F(CriticalErrorTest, NotADiskFailsWithoutABox) {
  EXPECT_EQ(criticalErrorHandler(-1, 9, ceAllowRetry | ceAllowFail), ceFail);
  expectScreenAsBefore();
  EXPECT_TRUE(platform::keyQueueEmpty());
}

TEST_F(CriticalErrorTest, NarrowMessageGetsTheMinimumBox) {
  // "Seek error!" with no action: h = 13, the body from column 26 to 54.
  then([] {
    EXPECT_EQ(attrAt(25, 6), 0x85);
    EXPECT_EQ(attrAt(26, 6), 0xF1);
    EXPECT_EQ(attrAt(54, 6), 0xF1);
    EXPECT_EQ(attrAt(55, 6), 0x85);
    EXPECT_EQ(attrAt(24, 5), 0x85);  // the two-column border
    EXPECT_EQ(attrAt(56, 5), 0x85);
    EXPECT_EQ(textAt(30, 9, 11), "Press a key");
    EXPECT_EQ(attrAt(31, 12), 0x71);  // the drive picture below the text
    EXPECT_EQ(attrAt(31, 13), 0x81);
    key('a');  // A, I and R do not count as "a key" here
    key(' ');
  });
  EXPECT_EQ(criticalErrorHandler(1, 6, 0), ceFail);
  expectScreenAsBefore();
}

TEST_F(CriticalErrorTest, MountPointNamesTheDrive) {
  then([] {
    EXPECT_EQ(textAt(24, 5, 32), " Critical error on drive /media ");  // a longer title widens the box
    key('a');
  });
  EXPECT_EQ(criticalErrorBox("/media", 11, ceAllowRetry | ceAllowFail), ceFail);
  expectScreenAsBefore();
}

}  // namespace

namespace {

// A read that fails with an I/O error (memory the process has not mapped, read through
// /proc/self/mem) asks the box; Retry repeats the read, Abort lets it fail.
TEST_F(CriticalErrorTest, FileLayerAsksAndRetries) {
  installCriticalErrorHandler();
  platform::FileHandle handle;
  if (platform::fileOpen("/proc/self/mem", platform::OpenMode::read, handle) != 0)
    GTEST_SKIP() << "no /proc/self/mem";
  int boxes = 0;
  then([&] {
    ++boxes;
    EXPECT_EQ(textAt(25, 5, 31), " Critical error on drive /proc ");
    EXPECT_EQ(textAt(28, 7, 11), "Read error!");
    key('r');
  });
  then([&] {
    ++boxes;
    key('a');
  });
  char buffer[16];
  uint32_t got = 0;
  EXPECT_EQ(platform::fileRead(handle, buffer, sizeof buffer, got), 30);  // read fault
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(got, 0u);
  platform::fileClose(handle);
  platform::setCriticalErrorHook(nullptr);
  expectScreenAsBefore();
}

}  // namespace
