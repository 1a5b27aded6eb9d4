// A 3D editor for the editor tests, with its redraw requests recorded and a scripted pointer
// for drags: each redraw moves the pointer on to the next sample of the script, as a user
// moves it between two frames, so a drag depends on its steps and never on the clock. Each
// sample differs from the one before in position or button, or a drag would wait for ever;
// a drag that still reads the pointer after many polls finds the button released.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"

struct PointerSample {
  int16_t x, y;
  int16_t pressure;  // 0: released
};

class EditorTest : public ::testing::Test {
 protected:
  static inline EditorTest* active = nullptr;

  CoEditor* editor = nullptr;
  std::vector<std::pair<int32_t, int32_t>> redraws;  // (interactive, swap)
  std::vector<PointerSample> script;
  size_t sample = 0;
  int32_t polls = 0;

  void SetUp() override {
    // The editor fits its views to the screen: the default one, whatever an earlier test set.
    irisgl::setScreenSize(1280, 1024);
    CoDatabaseInit();
    editor = CoEditorAllocate();
    ASSERT_NE(editor, nullptr);
    active = this;
    CoEditorSetExposeCallback(editor, Record, this);
    CoEditorNap = [](long) { return 0L; };  // a drag's opening pause waits on no clock
  }
  void TearDown() override {
    CoEditorDispose(&editor);
    CoEditorNap = sginap;
    active = nullptr;
  }

  CoDatabase* Database() { return CoEditorGetDatabase(editor); }
  ChannelEditorStruct* Curves() { return CoEditorGetChannelEditor(editor); }

  // Installs a pointer script on the curve editor; the last sample holds once reached.
  void Script(std::vector<PointerSample> samples) {
    script = std::move(samples);
    sample = 0;
    polls = 0;
    CeSetPointerFunction(Curves(), ScriptedPointer);
  }

  static void Record(CoEditor* e, int32_t interactive, int32_t swap) {
    auto* self = static_cast<EditorTest*>(CoEditorGetClientData(e));
    self->redraws.emplace_back(interactive, swap);
    if (self->sample + 1 < self->script.size()) ++self->sample;
  }
  static void ScriptedPointer(int16_t* x, int16_t* y, int16_t* pressure) {
    PointerSample s = {0, 0, 0};
    if (active && !active->script.empty() && ++active->polls < 100000)
      s = active->script[active->sample];
    *x = s.x;
    *y = s.y;
    *pressure = s.pressure;
  }
};

// Keys of a leaf.
inline int32_t KeyCount(ChannelStruct* leaf) { return leaf ? leaf->size : -1; }

// Keys of every leaf under a channel.
inline int32_t KeysBelow(ChannelStruct* root) {
  int32_t keys = 0;
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, nullptr)) {
    if (!ChIsGroup(c)) keys += c->size;
  }
  return keys;
}
