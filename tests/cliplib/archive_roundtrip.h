// An archive of two clips written to a device, reopened and loaded: the loaded frames must
// show the same pictures. The clips' own frames are released before the load, so every
// picture comes back from the device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "cliplib/slate.h"
#include "device_fixture.h"
#include "frames/memory.h"
#include "zevezazave/frameRefMap.h"

// One video slate's segment read back from the start of the header area with `free` frames
// left free and the program's handler of a full store in place, `before` run just ahead of
// the read: the read must fail as a read, never through the store's error, and take no
// frame. The frames taken are given back.
inline void SlateReadWithFreeFrames(ArchivingDevice& d, int32_t free, const std::function<void()>& before = {}) {
  Slate slate(Slate::SLATE_VIDEO);
  const int32_t described = 10;
  slate.setFrameNbs(&described, 1);
  const Slate* list[] = {&slate};
  DeviceData* data = CopyingSlateDevData(list, 1);
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > free) taken.push_back(allocFreeFrame());
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  testing::internal::CaptureStderr();
  Slate* back[1] = {nullptr};
  d.seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ);
  if (before) before();
  EXPECT_NO_THROW(EXPECT_EQ(d.readSlateSeg(back, 1, data), NO_BLOCK));
  testing::internal::GetCapturedStderr();
  instFrameRefMapNoFrameHandler(nullptr);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), free);
  delete back[0];
  for (int32_t f : taken) decFrameRef(f);
  data->unref();
}

// A video slate whose picture cannot be made (no screen to draw it on) written at the start of
// the header area over a work buffer holding another picture: the slate is stored blank, and
// reads back as a blank picture.
inline void SlateWithoutPictureStoredBlank(ArchivingDevice& d) {
  Slate slate(Slate::SLATE_VIDEO);
  const Slate* list[] = {&slate};
  DeviceData* data = CopyingSlateDevData(list, 1);
  const size_t bytes = SlatePictureBytes();
  const int32_t free = getNbFreeFrames();
  std::fill_n(FrameA, bytes, uint8_t(0x55));
  ASSERT_EQ(d.seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
  EXPECT_NO_THROW(EXPECT_NE(d.writeSlateSeg(list, 1), NO_BLOCK));
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_NONE);
  EXPECT_EQ(slate.getSlateFrame(), -1) << "no frame is taken for a picture that was not made";
  std::fill_n(FrameA, bytes, uint8_t(0x55));
  Slate* back[1] = {nullptr};
  ASSERT_EQ(d.seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ), 0u);
  EXPECT_NO_THROW(EXPECT_NE(d.readSlateSeg(back, 1, data), NO_BLOCK));
  EXPECT_EQ(std::count(FrameA, FrameA + bytes, uint8_t(0)), std::ptrdiff_t(bytes)) << "the picture read back is blank";
  ASSERT_NE(back[0], nullptr);
  delete back[0];
  data->unref();
  EXPECT_EQ(getNbFreeFrames(), free) << "the slate read back gives its frame back";
}

// Audio segments over 0, 1 and 2 frames written at segment position `at` and read back from
// it: a write succeeds exactly when its segment reads back, and then the frames read back
// hold the bytes written. A track without frames (a tone) gives an empty segment; bytes the
// frames do not hold fail the write.
inline void AudioSegmentsReadBackWhatWasWritten(ArchivingDevice& d, uint32_t at) {
  const uint32_t frameBytes = uint32_t(FrameByteSize);
  struct Case {
    int32_t frames;
    uint32_t bytes;
    bool stored;
  } cases[] = {
      {0, 192000, true},  // a second of a 48 kHz stereo tone
      {0, 0, true},
      {1, frameBytes + 1, false},
      {2, 100, true},
      {2, 2 * frameBytes, true},
  };
  for (const Case& c : cases) {
    const int32_t free = getNbFreeFrames();
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < c.frames; ++i) frames.push_back(DeviceFixture::newFrame(40 + i));
    DeviceData* sound = nullptr;
    ASSERT_EQ(d.seek(ArchivingDevice::AREA_SEGMENTS, at, ArchivingDevice::IO_WRITE), at);
    const uint32_t w =
        d.writeAudioSeg(frames.data(), c.frames, c.bytes, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, sound);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(w != NO_BLOCK, c.stored) << c.frames << " frames, " << c.bytes << " bytes";
    if (w == NO_BLOCK) {
      EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_WRITE);
    }
    ASSERT_EQ(d.seek(ArchivingDevice::AREA_SEGMENTS, at, ArchivingDevice::IO_READ), at);
    std::vector<int32_t> got(size_t(c.frames) + 1, -5);
    const uint32_t r = d.readAudioSeg(got.data(), c.frames, sound);
    EXPECT_EQ(r != NO_BLOCK, w != NO_BLOCK) << c.frames << " frames, " << c.bytes << " bytes";
    if (r != NO_BLOCK && w != NO_BLOCK) {
      EXPECT_EQ(r, w) << c.frames << " frames, " << c.bytes << " bytes";
      for (int32_t i = 0; i < c.frames; ++i) {
        const uint32_t before = uint32_t(i) * frameBytes;
        const size_t n = c.bytes > before ? std::min(c.bytes - before, frameBytes) : 0;
        const std::vector<uint8_t> back = DeviceFixture::read(got[size_t(i)]), want = DeviceFixture::picture(40 + i);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + long(n), want.begin()))
            << "frame " << i << " of " << c.frames << ", " << c.bytes << " bytes";
        decFrameRef(got[size_t(i)]);
      }
    }
    for (int32_t f : frames) {
      decFrameRef(f);
      resetFrameId(f);
    }
    sound->unref();
    EXPECT_EQ(getNbFreeFrames(), free) << c.frames << " frames, " << c.bytes << " bytes";
  }
}

// A video segment over `frames`, holding its own reference on each.
inline VideoArchiveSeg* clipSegment(const char* name, const std::vector<int32_t>& frames) {
  auto* s = new VideoArchiveSeg(PbUId(), name, "", "", 1000);
  int32_t* a = new int32_t[frames.size() + 1];
  std::copy(frames.begin(), frames.end(), a);
  s->setFrames(a, int32_t(frames.size()), VideoArchiveSeg::SEQ_CLIP);
  return s;
}

// Writes clips of 3 and 2 frames (the first shows one picture twice) through `open`, reopens
// the device and loads them back.
inline void ArchiveRoundTrip(const std::function<ArchivingDevice*()>& open, int32_t capacity = 100) {
  std::vector<int32_t> a = {DeviceFixture::newFrame(1), DeviceFixture::newFrame(2)};
  a.push_back(a[0]);
  std::vector<int32_t> b = {DeviceFixture::newFrame(3), DeviceFixture::newFrame(4)};
  std::vector<std::vector<uint8_t>> pictures;
  for (int seed : {1, 2, 1, 3, 4}) pictures.push_back(DeviceFixture::picture(seed));
  PbUId ida, idb;
  {
    ArchivingDevice* d = open();
    ASSERT_NE(d, nullptr);
    Archive* arc = Archive::format(*d, 64, 48, 3, "Two clips", "", "", capacity, nullptr);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    VideoArchiveSeg* sa = clipSegment("a", a);
    VideoArchiveSeg* sb = clipSegment("b", b);
    ida = sa->id;
    idb = sb->id;
    ASSERT_TRUE(arc->add(std::vector<ArchiveSeg*>{sa, sb}.data(), 2, nullptr).success)
        << Archive::status.message.text();
    ASSERT_TRUE(arc->update().success) << Archive::status.message.text();
    delete arc;
    delete d;
  }
  // The store forgets the clips: their frames are free and carry no id.
  for (int32_t f : {a[0], a[1], b[0], b[1]}) {
    while (getFrameRef(f) > 0) decFrameRef(f);
    resetFrameId(f);
  }
  ArchivingDevice* d = open();
  ASSERT_NE(d, nullptr);
  Archive* arc = Archive::open(*d, 64, 48, 3, 1);
  ASSERT_NE(arc, nullptr) << Archive::status.message.text();
  auto* ra = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(ida));
  auto* rb = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(idb));
  ASSERT_TRUE(ra && rb);
  ArchiveSeg* loads[] = {ra, rb};
  ASSERT_TRUE(arc->load(loads, 2, nullptr).success) << Archive::status.message.text();
  ASSERT_EQ(ra->nbFrames, 3);
  ASSERT_EQ(rb->nbFrames, 2);
  const int32_t got[5] = {ra->frames[0], ra->frames[1], ra->frames[2], rb->frames[0], rb->frames[1]};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DeviceFixture::read(got[i]), pictures[size_t(i)]) << "frame " << i;
  EXPECT_EQ(got[0], got[2]) << "the repeated picture comes back as one frame";
  EXPECT_NE(got[0], got[1]);
  delete arc;
  delete d;
}
