/*
 * Gives instrument dialog tests one common start and takes it down in reverse order, the song
 * before the heap that holds its samples.
 */
#pragma once
// Headless screen plus a fresh flat heap and a new song, for the instrument dialogs.
#include <cstdlib>
#include <cstdio>

#include "engine/model/flat_heap.h"
#include "engine/model/song.h"
#include "instruments/instrument_list.h"
#include "ui/event.h"
#include "tests/ui/ui_test_support.h"

class InstrumentScreen : public uitest::Headless {
 protected:
  void SetUp() override {
    Headless::SetUp();
    heapShutdown();
    // 16384 KB is the 16 MB that the library tests overfill with a 32 MB file.
    setenv("KORVAN_XMS_KB", "16384", 1);
    ASSERT_EQ(heapInit(), kHeapOk);
    song = Song{};
    ASSERT_EQ(newSong(4), kSongOk);
    songModified = false;
    InstrumentList& list = instrumentList();
    // The list outlives a test, so scroll position and scratch line are reset.
    list.showScratchLine(false);
    list.box.top = list.box.row = 0;
  }
  void TearDown() override {
    clearSong();
    heapShutdown();
    Headless::TearDown();
  }
  static void name(int slot, const char* text) {
    std::snprintf(instrumentSlot(slot).name, sizeof instrumentSlot(slot).name, "%s", text);
  }
};
