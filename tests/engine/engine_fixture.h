#pragma once
// A flat heap for engine tests: a small arena, opened fresh for every test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heapShutdown();
    setenv("KORVAN_XMS_KB", "16384", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    song = Song{};
  }
  void TearDown() override {
    clearSong();
    heapShutdown();
  }
};
