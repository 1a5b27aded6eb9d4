// Video tape in a deck as the video tape archiving device reads an archive back from it. The
// deck double keeps a tape of pictures by timecode: an archive of two clips and a sound
// recorded through the device once gives the segment area, and every input records its own
// header area (the header and contents data segments, coded into frames in three copies as
// the device codes them). The first input byte gives how many changes follow (low three
// bits), each 5 bytes: what, a position or capture number (2 bytes) and a value (2 bytes):
// a run of 16 pixels of a picture made white or black, a stretch of 256 pictures shifted by
// some lines and pixels, a capture that ends with a status and no clip, a capture whose new
// clip comes back shorter, a picture replaced by a pattern, a capture that brings no clip but
// no failure either. The rest is the contents stream, which the target frames with a header
// for its size and both trailers. The device opens on the deck, the archive is opened and
// every segment it lists loaded: no read goes past a buffer, a failure is reported as one, a
// capture into a prepared clip is asked for as many frames as the clip has, the frame store
// gets back every frame handed out and no staging clip stays, and the archive as written loads
// the same pictures and bytes: from the tape as recorded, and from a tape of changed header
// area pictures or failing captures whenever the load is reported done.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "cliplib/videoTapeCoding.h"
#include "cliplib/videoTapeDevice.h"
#include "model/timecode.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_archiving.h"

namespace {

using Picture = std::shared_ptr<const std::vector<uint8_t>>;

using fuzz_archiving::Change;

struct Deck {
  std::map<long, Picture> segments;  // the segment area as recorded, by frame
  std::map<long, Picture> header;    // this input's header area
  std::vector<uint8_t> contents;     // the contents stream recorded
  long t0 = 0;
  bool recording = false;
  std::vector<Change> changes;
  uint32_t captures = 0;
  int32_t status = 0;
  int32_t h = 0, m = 0, s = 40, f = 0, stopOnExit = 1;
  FrameCodeModes fcm = FCM_30;
};
Deck deck;

long frameAt(int32_t h, int32_t m, int32_t s, int32_t f) { return TCIntsToFrames(h, m, s, f, deck.fcm); }

const Change* changeOf(uint8_t what, uint32_t at) {
  for (const Change& c : deck.changes)
    if (c.what == what && c.at == at) return &c;
  return nullptr;
}

// The picture the deck plays at a frame, with this input's changes.
std::vector<uint8_t> played(long frame) {
  const size_t bytes = size_t(FrameByteSize);
  std::vector<uint8_t> p(FrameTransferSize(), 0);
  auto header = deck.header.find(frame);
  auto segment = deck.segments.find(frame);
  const Picture& got = header != deck.header.end()     ? header->second
                       : segment != deck.segments.end() ? segment->second
                                                        : nullptr;
  if (got) std::memcpy(p.data(), got->data(), bytes);
  const long pos = frame - deck.t0;
  const int32_t line = fuzz_archiving::Width * fuzz_archiving::Depth;
  for (const Change& c : deck.changes) {
    if (c.what == 0 && long(c.at) == pos) {
      const size_t off = size_t(c.value & 0x7FFF) * 48 % bytes;
      std::memset(p.data() + off, c.value & 0x8000 ? 0xFF : 0, std::min<size_t>(48, bytes - off));
    } else if (c.what == 1 && pos >= long(c.at) && pos < long(c.at) + 256) {
      const int dy = int8_t(c.value >> 8) % 16, dx = int8_t(c.value) % 16;
      std::vector<uint8_t> moved(p.size(), 0);
      for (int32_t y = 0; y < fuzz_archiving::Height; ++y)
        for (int32_t x = 0; x < fuzz_archiving::Width; ++x) {
          const int32_t sy = y - dy, sx = x - dx;
          if (sy < 0 || sy >= fuzz_archiving::Height || sx < 0 || sx >= fuzz_archiving::Width) continue;
          std::memcpy(moved.data() + size_t(y * line + x * 3), p.data() + size_t(sy * line + sx * 3), 3);
        }
      p = moved;
    } else if (c.what == 4 && long(c.at) == pos) {
      p = fuzz_archiving::Picture(int(c.value));
    }
  }
  return p;
}

int32_t dump(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n) {
  if (!deck.recording) FuzzFail("a load recorded onto the tape");
  const long t = frameAt(h, m, s, f);
  for (int32_t i = 0; i < n; ++i) {
    std::vector<uint8_t> p(FrameTransferSize());
    ReadFrame(DestinationClipPtr->Frame[i].No, p.data());
    p.resize(size_t(FrameByteSize));
    deck.segments[t + i] = std::make_shared<const std::vector<uint8_t>>(std::move(p));
  }
  return 0;
}

ClipRecord* capture(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n, int32_t newClip) {
  const uint32_t number = deck.captures++;
  deck.status = 0;
  if (const Change* c = changeOf(2, number)) deck.status = int32_t(c->value % 4);
  if (deck.status != 0 || changeOf(5, number)) {
    // A stopped capture deletes the destination clip, made or prepared.
    if (!newClip) ClipDelete(DestinationReel, DestinationClip);
    return nullptr;
  }
  ClipRecord* clip = DestinationClipPtr;
  if (newClip) {
    int32_t frames = n;
    if (const Change* c = changeOf(3, number)) frames = n - int32_t(c->value % uint32_t(std::max(n, 1)));
    if (getNbFreeFrames() < frames) {
      deck.status = 2;
      return nullptr;
    }
    clip = ReelAllocateClip(DestinationReel, frames, DestinationClip);
    for (int32_t i = 0; i < frames; ++i) clip->Frame[i].No = allocFreeFrame();
  } else if (!clip || clip->Frames != n) {
    FuzzFail("a capture into a prepared clip asks for another number of frames");
  }
  const long t = frameAt(h, m, s, f);
  for (int32_t i = 0; i < clip->Frames; ++i) {
    // The frames below 10 are never written, as the capture writer skips them.
    if (clip->Frame[i].No < FramesDataFrames) continue;
    std::vector<uint8_t> p = played(t + i);
    WriteFrame(clip->Frame[i].No, p.data());
  }
  return clip;
}

void wireDeck() {
  VideoTapeNeighbourHooks& v = VideoTapeNeighbours;
  v = VideoTapeNeighbourHooks{};
  v.VtrGetName = [] { return const_cast<char*>("Deck"); };
  v.VtrStopOnExit = &deck.stopOnExit;
  v.VtrRewind = [] { return int32_t(0); };
  v.VtrPlay = [] { return int32_t(0); };
  v.VtrPause = [] { return int32_t(0); };
  v.VtrAwaitStatus = [](int32_t, int32_t, int32_t) { return int32_t(1); };
  v.VtrLocationRequest = [](int32_t) { return int32_t(0); };
  v.VtrHours = &deck.h;
  v.VtrMinutes = &deck.m;
  v.VtrSeconds = &deck.s;
  v.VtrFrames = &deck.f;
  v.VtrFCM = &deck.fcm;
  v.VtrDump = dump;
  v.VtrCapture = capture;
  v.VtrCaptureStatus = &deck.status;
}

// Frames appended by the coder, kept as pictures.
class Pictures : public VideoTapeFrames {
 public:
  int32_t appendFrame(const uint8_t* buffer) override {
    frames.push_back(std::make_shared<const std::vector<uint8_t>>(buffer, buffer + FrameByteSize));
    return 1;
  }
  int32_t nextFrame(uint8_t*) override { return 0; }
  std::vector<Picture> frames;
};

// Records a data segment of `bytes` (its trailer made) at a position of the header area as
// the device records one: lead, alignment frame, groups, trail and gap, three times. Returns
// the frames it takes.
uint32_t recordData(const std::vector<uint8_t>& bytes, uint32_t pos) {
  static std::vector<std::vector<uint8_t>> buffers(13, std::vector<uint8_t>(FrameTransferSize(), 0));
  uint8_t* const b[13] = {buffers[0].data(), buffers[1].data(), buffers[2].data(),  buffers[3].data(),  buffers[4].data(),
                          buffers[5].data(), buffers[6].data(), buffers[7].data(),  buffers[8].data(),  buffers[9].data(),
                          buffers[10].data(), buffers[11].data(), buffers[12].data()};
  VideoTapeCoding coding(fuzz_archiving::Width, fuzz_archiving::Height, fuzz_archiving::Depth, b);
  Pictures out;
  coding.setFrames(&out);
  if (!coding.writeBlankFrames(VideoTapeDevice::DataLead) || !coding.writeAlignFrame() ||
      !coding.encodeBuffer(bytes.data(), int64_t(bytes.size())) || !coding.writeBlankFrames(VideoTapeDevice::DataTrail) ||
      !coding.writeBlankFrames(VideoTapeDevice::DataGap))
    FuzzFail("a data segment could not be coded");
  static const std::vector<uint8_t> black(size_t(FrameByteSize), 0);
  const uint32_t n = uint32_t(out.frames.size());
  for (uint32_t copy = 0; copy < uint32_t(VideoTapeDevice::Copies); ++copy)
    for (uint32_t i = 0; i < n; ++i)
      if (*out.frames[i] != black) deck.header[deck.t0 + long(pos + copy * n + i)] = out.frames[i];
  return uint32_t(VideoTapeDevice::Copies) * n;
}

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  // A sound of few bytes: every byte is coded into frames twelve to a group, and decoding
  // them is most of what an input costs.
  fuzz_archiving::SoundBytes = 1000;
  fuzz_archiving::FrameStore();
  wireDeck();
  VideoTapeDevice* d = VideoTapeDevice::open();
  if (!d) FuzzFail("the video tape device does not open");
  deck.t0 = frameAt(VideoTapeDevice::initialTimecodeH, VideoTapeDevice::initialTimecodeM,
                    VideoTapeDevice::initialTimecodeS, VideoTapeDevice::initialTimecodeF);
  deck.recording = true;
  deck.contents = fuzz_archiving::WriteArchive(*d, 40000);
  deck.recording = false;
  delete d;
  // The header area is each input's own.
  deck.segments.erase(deck.segments.begin(), deck.segments.lower_bound(deck.t0 + VideoTapeDevice::SegmentAreaOffset));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  init();
  fuzz_archiving::Input in;
  if (!fuzz_archiving::ReadInput(data, size, 6, in)) return 0;
  deck.changes = in.changes;
  deck.captures = 0;
  deck.header.clear();
  const std::vector<uint8_t> area = fuzz_archiving::HeaderArea(in.contents, in.contentsSize);
  const uint32_t next =
      recordData(std::vector<uint8_t>(area.begin(), area.begin() + ArchiveHeaderSegSize), 0);
  recordData(std::vector<uint8_t>(area.begin() + ArchiveHeaderSegSize, area.end()), next);

  VideoTapeDevice* d = VideoTapeDevice::open();
  if (!d) FuzzFail("the video tape device does not open");
  // Pictures changed in the segment area are pictures the archive holds; changed in the header
  // area, or captures that fail, they spoil no byte the device may hand on.
  bool spoiled = false;
  for (const Change& c : deck.changes)
    spoiled = spoiled || ((c.what == 0 || c.what == 4) && c.at >= VideoTapeDevice::SegmentAreaOffset) ||
              (c.what == 1 && c.at + 256 > VideoTapeDevice::SegmentAreaOffset);
  fuzz_archiving::LoadAll(*d, fuzz_archiving::ExpectFor(in.contentsAre(deck.contents), spoiled, !in.changes.empty()));
  delete d;
  return 0;
}
