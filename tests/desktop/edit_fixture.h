// Montages over lettered sources ("A0" is frame 0 of source A) with a transition renderer that
// takes a new frame per transition frame, the curves of the channel library, and an interrupt
// that comes after a chosen number of frames. Frame counts can be compared with every holder:
// the desktop records and the transitions of the montages under test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "clip_fixture.h"
#include "model/edit.h"

class EditFixture : public ClipFixture {
 protected:
  static inline std::map<int32_t, std::string> label;
  static inline int interruptAfter = -1;  // checks of the pen before it reports a press
  static inline int renders = 0;

  void SetUp() override {
    ClipFixture::SetUp();
    label.clear();
    interruptAfter = -1;
    renders = 0;
    ModelNeighbourHooks& m = ModelNeighbours;
    m.ChCopy = ChCopy;
    m.ChDispose = ChDispose;
    m.ChCompareChannels = ChCompareChannels;
    m.DissolveRenderFrame = [](DissolveTypes, ClipFrame*, ClipFrame*, float, float, ClipFrame* result) {
      result->No = map->allocFreeFrame();
      label[result->No] = "T";
      ++renders;
    };
    m.PointerGetUserInterrupt = [] { return int32_t(interruptAfter >= 0 && --interruptAfter < 0); };
  }

  // A source of n frames named by a letter.
  static MoVSource* source(char letter, int n) {
    MoVSource* s = sourceOf(n);
    ClipRecord* rec = s->getClipStructPtr(nullptr, nullptr);
    for (int i = 0; i < n; ++i) label[rec->Frame[i].No] = std::string(1, letter) + std::to_string(i);
    s->rename(std::string(1, letter).c_str());
    s->render(COMPUTE_MISSING);
    return s;
  }

  static std::string name(int32_t frame) {
    if (frame == FrameBlack) return "K";
    auto it = label.find(frame);
    return it == label.end() ? "?" + std::to_string(frame) : it->second;
  }

  // The rendered frames of a clip, by name.
  static std::string frames(MoClip* c, ComputeModes mode = COMPUTE_MISSING) {
    ClipRecord* rec = c->render(mode);
    std::string s;
    for (int32_t i = 0; rec && i < rec->Frames; ++i) s += (i ? " " : "") + name(rec->Frame[i].No);
    return s;
  }

  // The montage state bits of every rendered entry, in hexadecimal.
  static std::string bits(MoClip* c) {
    ClipRecord* rec = c->render(COMPUTE_MISSING);
    std::string s;
    char b[16];
    for (int32_t i = 0; rec && i < rec->Frames; ++i) {
      std::snprintf(b, sizeof b, "%s%x", i ? " " : "", unsigned(rec->Frame[i].State & 0x4F8));
      s += b;
    }
    return s;
  }

  // Fails naming the first frame whose count differs from the entries that hold it.
  static void expectCountsMatchAllHolders(const std::vector<MoMontage*>& montages,
                                          const std::vector<MoTransition*>& loose = {}) {
    auto h = holders();
    auto addTransition = [&](MoTransition* t) {
      long n = 0;
      ClipFrame* f = t->getFrames(n);
      for (long j = 0; j < n; ++j)
        if (f[j].No >= 10) ++h[f[j].No];
    };
    for (MoMontage* m : montages)
      for (long i = 1; i < m->getNbShots(); ++i)
        if (MoTransition* t = m->getTrx(i)) addTransition(t);
    for (MoTransition* t : loose) addTransition(t);
    for (int32_t f = 10; f < Frames; ++f) {
      int32_t want = h.count(f) ? h[f] : 0;
      ASSERT_EQ(map->getRef(f), want) << "frame " << f << " (" << name(f) << ")";
    }
  }

  static void expectNothingReferenced() {
    for (int32_t f = 10; f < Frames; ++f) ASSERT_EQ(map->getRef(f), 0) << "frame " << f << " (" << name(f) << ")";
    EXPECT_EQ(clipsOnDesktop(), 0);
  }

  static long formulaLength(MoMontage* m) {
    long n = 0;
    for (long i = 0; i < m->getNbShots(); ++i) n += m->getShot(i).getLength() - m->getTrxLength(i);
    return n;
  }
};
