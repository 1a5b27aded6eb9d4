// A small file-backed frame store (partition 0 of 200 frames) for the archive tests, with
// helpers that make segments over newly allocated frames and compare every frame's reference
// count with the holders the test knows of.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/slate.h"
#include "mem_archiving_device.h"
#include "platform/bytes/bigendian.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"

class ArchiveFixture : public VolumeFixture {
 protected:
  static constexpr int32_t Frames = 200;
  void SetUp() override {
    VolumeFixture::SetUp();
    openVolume(Frames, 8);
  }

  static std::vector<int32_t> newFrames(int n) {
    std::vector<int32_t> f;
    for (int i = 0; i < n; ++i) {
      f.push_back(allocFreeFrame());
      EXPECT_GE(f.back(), 10);
    }
    return f;
  }
  // A video segment given `frames`; the allocation references are dropped, so the segment's
  // own references are the frames' only ones.
  static VideoArchiveSeg* videoSeg(const char* name, const std::vector<int32_t>& frames, bool withSlate = false) {
    auto* s = new VideoArchiveSeg(PbUId(), name, "comment", "description", 1000);
    int32_t* a = new int32_t[frames.size() + 1];
    std::copy(frames.begin(), frames.end(), a);
    s->setFrames(a, int32_t(frames.size()), VideoArchiveSeg::SEQ_CLIP);
    for (int32_t f : frames) decFrameRef(f);
    if (withSlate) {
      auto* slate = new Slate(Slate::SLATE_VIDEO);
      slate->setName(name);
      slate->setFrameNbs(frames.data(), int32_t(frames.size()));
      s->setSlate(slate);
    }
    return s;
  }
  static AudioArchiveSeg* audioSeg(const char* name, const std::vector<int32_t>& frames, uint32_t bytes) {
    auto* s = new AudioArchiveSeg(PbUId(), name, "", "", 1000);
    int32_t* a = new int32_t[frames.size() + 1];
    std::copy(frames.begin(), frames.end(), a);
    s->setFrames(a, int32_t(frames.size()), bytes);
    for (int32_t f : frames) decFrameRef(f);
    return s;
  }
  static Archive* formatted(MemArchivingDevice& d, PoBase* root = nullptr) {
    Archive* a = Archive::format(d, 64, 48, 3, "Library", "desc", "comment", 0, root);
    EXPECT_NE(a, nullptr) << Archive::status.message.text();
    return a;
  }
};

// Messages handed to the progress callback.
inline std::vector<std::string>& progressLog() {
  static std::vector<std::string> log;
  return log;
}
inline void logProgress(const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  progressLog().push_back(text);
}
