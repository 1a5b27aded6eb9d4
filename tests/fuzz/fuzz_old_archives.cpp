// The header of the older video-tape archives as the loader has decoded it from its data
// frames: after 9 bytes of the target's own (the header's clip picked on the contents clip,
// the archiving timecode, the deck's capture status and whether the deck adds timecodes) the
// input is the header's first bytes, the rest of its 607,020 zero. The header is validated as
// a load validates it, then the actions that read its clip count and entries run: the
// contents and clip captures, the cue to a clip, the pick on the contents clip and the load of
// one clip. A header refused must be forgotten, so that no action takes an entry from it; an
// accepted one must hold only sound entries; an action on a clip must capture that clip's
// frames, never a count below zero, and refuse a clip the header does not have.
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "cliplib/oldClipMgt.h"
#include "desktop/desktop.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct Deck {
  static inline int32_t status = 0;
  static inline int32_t captures = 0;
  static inline int64_t lastCount = 0;
  static inline int64_t lastStart = 0;
};

int64_t framesOf(int32_t h, int32_t m, int32_t s, int32_t f) { return ((int64_t(h) * 60 + m) * 60 + s) * 30 + f; }

// The deck's timecode sum, in 64 bits as the deck computes it.
int32_t add(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1, int32_t s1, int32_t f1, int32_t h2,
            int32_t m2, int32_t s2, int32_t f2) {
  const int64_t t = framesOf(h1, m1, s1, f1) + framesOf(h2, m2, s2, f2);
  *f = int32_t(t % 30), *s = int32_t(t / 30 % 60), *m = int32_t(t / 1800 % 60), *h = int32_t(t / 108000);
  return int32_t(t);
}

ClipRecord* capture(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n, int32_t) {
  if (n < 0) FuzzFail("a capture of fewer than no frames");
  ++Deck::captures;
  Deck::lastCount = n;
  Deck::lastStart = framesOf(h, m, s, f);
  return nullptr;
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 720;
  FrameHeight = 486;
  FrameDepth = 3;
  OldClipMgtInteraction.Confirm = [] { return int32_t(1); };
  OldClipMgtInteraction.Select = [](int16_t, int16_t) { return int32_t(1); };
  DestinationReel = 0;
}

// Runs an action; true when it ended in a report.
template <typename F>
bool raises(F f) {
  try {
    f();
  } catch (const ErrorUnwind&) {
    return true;
  }
  return false;
}

bool allZero(const ArchivesHeader& h) {
  static const std::vector<uint8_t> zero(h.bytes.size(), 0);
  return std::memcmp(h.bytes.data(), zero.data(), zero.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  setUp();
  const int32_t picked = int32_t(be::get32(data));
  const uint8_t flags = data[8];
  OCMArchivingTimecodeHNumeric.Value = data[4] % 24;
  OCMArchivingTimecodeMNumeric.Value = data[5] % 60;
  OCMArchivingTimecodeSNumeric.Value = data[6] % 60;
  OCMArchivingTimecodeFNumeric.Value = data[7] % 30;
  const int64_t start = framesOf(data[4] % 24, data[5] % 60, data[6] % 60, data[7] % 30);
  Deck::status = flags & 3;
  OldClipMgtNeighbourHooks& o = OldClipMgtNeighbours;
  o = OldClipMgtNeighbourHooks{};
  o.VtrCapture = capture;
  o.VtrCaptureStatus = &Deck::status;
  // Without the deck's sum the loader adds to the frames field itself.
  if (flags & 4) o.VtrTimeCodeAdd = add;
  data += 9;
  size -= 9;

  ArchivesHeader& h = ocmArchivesHeader;
  std::memset(h.bytes.data(), 0, h.bytes.size());
  std::memcpy(h.bytes.data(), data, std::min<size_t>(size, h.bytes.size()));
  const bool refused = raises([] { ocmValidateArchives(); });
  const int32_t n = h.clips();
  if (refused) {
    if (!allZero(h)) FuzzFail("a refused header was kept");
  } else {
    if (h.version() != ArchivesFormatVersion || h.width() != FrameWidth || h.height() != FrameHeight ||
        h.depth() != FrameDepth)
      FuzzFail("a header of another format or frame size was accepted");
    if (n < 0 || n > ArchivesMaxClips) FuzzFail("a header of more clips than it holds was accepted");
    for (int32_t i = 0; i < n; ++i) {
      const ArchivesClipEntry e = h.entry(i);
      if (e.offset < 0 || e.frames < 0) FuzzFail("an entry of a negative offset or length was accepted");
      if (strnlen(e.name, sizeof e.name) >= sizeof e.name) FuzzFail("an entry's name is not terminated");
    }
  }

  // The contents: a picture for every clip of the header.
  Deck::captures = 0;
  const bool contentsFailed = raises([] { ocmCaptureContents(); });
  if (Deck::captures != 1 || Deck::lastCount != n) FuzzFail("the contents capture took other than the clip count");
  if (contentsFailed != (Deck::status != 0)) FuzzFail("a capture's status was not reported");

  // Every clip's capture (a few of many), then the one picked on the contents clip.
  const bool valid = picked >= 0 && picked < n;
  for (int32_t i = 0; i < n; i = i < 16 ? i + 1 : i + 997) {
    const ArchivesClipEntry e = h.entry(i);
    Deck::captures = 0;
    raises([i] { ocmCaptureClip(i); });
    if (Deck::captures != 1 || Deck::lastCount != e.frames || Deck::lastStart - start != e.offset)
      FuzzFail("a clip's capture took other frames than its entry's");
  }
  FrontFrame = picked;
  Deck::captures = 0;
  const bool cueFailed = raises([] { ocmCueToClip(); });
  if (cueFailed != !valid) FuzzFail("a cue to a clip the header does not have was taken, or one it has refused");
  ClipRecord contents{};
  contents.Frames = n;
  ocmArchivesContentsClip = &contents;
  FrontClipPtr = &contents;
  const bool selectFailed = raises([] { ocmLoadClipSelect(); });
  if (selectFailed != !valid) FuzzFail("a pick of a clip the header does not have was taken, or one it has refused");
  Deck::captures = 0;
  const bool loadFailed = raises([] { ocmLoadClip(); });
  if (!valid && (!loadFailed || Deck::captures != 0)) FuzzFail("a clip the header does not have was captured");
  if (valid && (Deck::captures != 1 || Deck::lastCount != h.entry(picked).frames))
    FuzzFail("the picked clip's capture took other frames than its entry's");
  ocmArchivesContentsClip = nullptr;
  FrontClipPtr = nullptr;
  ocmUnInit();
  return 0;
}
