#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "model/mo_clip.h"
#include "model/mo_edit.h"
#include "model/mo_vtw.h"
#include "model/po_container.h"
#include "model/po_stream.h"

namespace {

// A clip without desktop record whose mark, length and track count are set directly.
class DescribedClip : public MoClip {
 public:
  DescribedClip(int32_t frozenMark, int32_t frames, int32_t tracks) {
    frozen = frozenMark;
    length = frames;
    nbTracks = tracks;
  }
  // The track count only shows in the description: no track is held to let go.
  ~DescribedClip() override { nbTracks = 0; }
};

// The description as the formatter put it, kept as the reference of the hand-made one.
std::string formerDescription(int32_t frozen, const char* kind, long frames, int32_t tracks) {
  char text[256];
  std::snprintf(text, sizeof text, "%s%s - %ld %s", frozen ? "*" : "", kind, frames, tracks ? " - A" : "");
  return text;
}

TEST(MoClipDescription, MatchesTheFormattedTextAndIsCutToItsBuffer) {
  const std::string longKind(300, 'k');
  const std::string almostFull(250, 'n');  // the length's digits cross the end of the buffer
  struct Case {
    int32_t frozen;
    std::string kind;
    int32_t frames;
    int32_t tracks;
  };
  const Case cases[] = {
      {0, "Clip", 0, 0},
      {1, "Clip", 100, 0},
      {0, "00:00:40:00", 20, 1},
      {3, "Soft Edit", -7, 2},
      {0, "", INT32_MAX, 0},
      {1, "TimeWarp", INT32_MIN, 1},
      {0, longKind, 5, 1},
      {1, almostFull, 123456, 1},
      {0, std::string(251, 'e'), 9, 1},
  };
  for (const Case& c : cases) {
    DescribedClip clip(c.frozen, c.frames, c.tracks);
    const std::string expected = formerDescription(c.frozen, c.kind.c_str(), c.frames, c.tracks);
    EXPECT_EQ(clip.constructDescription(c.kind.c_str()), expected) << c.kind.size() << " " << c.frames;
  }
  EXPECT_EQ(std::string(DescribedClip(0, 0, 0).constructDescription(longKind.c_str())).size(), 255u);
}

// Saves the object with a text after it and reads both back: the object as read, or null when
// the stream was found damaged or the text after it was lost.
template <class T>
T* readBackBeforeText(T& obj) {
  PoString after("after");
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out.put(&obj);
    out.put(&after);
  }
  std::istringstream is(std::string(reinterpret_cast<const char*>(dev.data()), dev.size()));
  PoHandler quiet = poSetErrorHandler([](const char*) { return 0; });
  T* back = nullptr;
  PoString* text = nullptr;
  bool corrupt = false;
  {
    PoInput in(is);
    in >> back >> text;
    corrupt = in.corrupt();
  }
  poSetErrorHandler(quiet);
  const bool textKept = text && std::string(text->text()) == "after";
  if (text) text->unref();
  if (back && (corrupt || !textKept)) {
    back->unref();
    back = nullptr;
  }
  return back;
}

constexpr long MaxEdit = MaxStoredEditLength;
const float NotANumber = std::numeric_limits<float>::quiet_NaN();
const float Infinite = std::numeric_limits<float>::infinity();

// A setter takes only what the stream reads back (and then says so); a refused value leaves the
// timewarp as it was, and the saved timewarp never loses what is saved after it.
TEST(MoStorableValues, TimewarpSettersAndConstructor) {
  struct Case {
    const char* what;
    std::function<int(MoVTW&)> change;  // returns the setter's answer
    int answer;
    long length;
    float mix;
    RenderingModes mode;
  };
  const Case cases[] = {
      {"longest", [](MoVTW& t) { return t.setLength(MaxEdit); }, 1, MaxEdit, 1.0f, RENDER_FRAMES},
      {"longest reversed", [](MoVTW& t) { return t.setLength(-MaxEdit); }, 1, -MaxEdit, 1.0f, RENDER_FRAMES},
      {"past the bound", [](MoVTW& t) { return t.setLength(MaxEdit + 1); }, 0, 1, 1.0f, RENDER_FRAMES},
      {"reversed past it", [](MoVTW& t) { return t.setLength(-MaxEdit - 1); }, 0, 1, 1.0f, RENDER_FRAMES},
      {"past 32 bits", [](MoVTW& t) { return t.setLength((1L << 32) + 5); }, 0, 1, 1.0f, RENDER_FRAMES},
      {"mix", [](MoVTW& t) { return t.setMixFactor(0.25f); }, 1, 1, 0.25f, RENDER_FRAMES},
      {"mix not a number", [](MoVTW& t) { return t.setMixFactor(NotANumber); }, 0, 1, 1.0f, RENDER_FRAMES},
      {"mix infinite", [](MoVTW& t) { return t.setMixFactor(-Infinite); }, 0, 1, 1.0f, RENDER_FRAMES},
      {"fields", [](MoVTW& t) { return t.setRenderMode(RENDER_FIELDS); }, 1, 1, 1.0f, RENDER_FIELDS},
      {"unknown mode", [](MoVTW& t) { return t.setRenderMode(RenderingModes(2)); }, 0, 1, 1.0f, RENDER_FRAMES},
      // The constructor brings such values to the nearest it can hold.
      {"made past every bound",
       [](MoVTW& t) {
         MoVTW made(MoClipPointer(), NotANumber, RenderingModes(-1), (1L << 32) + 5, nullptr, 0);
         return t.setLength(made.GetLength()) + t.setMixFactor(made.getMixFactor()) +
                t.setRenderMode(made.getRenderMode());
       },
       3, MaxEdit, 1.0f, RENDER_FRAMES},
      {"made reversed past it",
       [](MoVTW& t) {
         MoVTW made(MoClipPointer(), 0.5f, RENDER_FIELDS, -(1L << 40), nullptr, 0);
         return t.setLength(made.GetLength()) + t.setMixFactor(made.getMixFactor()) +
                t.setRenderMode(made.getRenderMode());
       },
       3, -MaxEdit, 0.5f, RENDER_FIELDS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoVTW t;
    EXPECT_EQ(c.change(t), c.answer);
    EXPECT_EQ(t.GetLength(), c.length);
    EXPECT_EQ(t.getMixFactor(), c.mix);
    EXPECT_EQ(t.getRenderMode(), c.mode);
    MoVTW* back = readBackBeforeText(t);
    EXPECT_NE(back, nullptr) << "the stream was found damaged or lost what was saved after";
    if (!back) continue;
    EXPECT_EQ(back->GetLength(), c.length);
    EXPECT_EQ(back->getMixFactor(), c.mix);
    EXPECT_EQ(back->getRenderMode(), c.mode);
    back->unref();
  }
}

// A dissolve, made or changed as a montage's dissolve edit does, keeps only what the stream
// reads back: a refused length, type or mode leaves the one it had.
TEST(MoStorableValues, DissolveParametersAndConstructor) {
  struct Case {
    const char* what;
    long madeLength;
    int madeType, madeMode;
    long setLength;  // -1: not changed after
    int setType, setMode;
    long length;
    DissolveTypes type;
    RenderingModes mode;
  };
  const Case cases[] = {
      {"changed to the longest", 3, DISSOLVE_BLEND, RENDER_FRAMES, MaxEdit, DISSOLVE_DARKER, RENDER_FIELDS,
       MaxEdit, DISSOLVE_DARKER, RENDER_FIELDS},
      {"changed past the bound", 3, DISSOLVE_LIGHTER, RENDER_FIELDS, MaxEdit + 1, DISSOLVE_BLEND, RENDER_FRAMES,
       3, DISSOLVE_BLEND, RENDER_FRAMES},
      {"unknown type", 3, DISSOLVE_LIGHTER, RENDER_FIELDS, 4, 7, RENDER_FRAMES, 4, DISSOLVE_LIGHTER,
       RENDER_FRAMES},
      {"unknown mode", 3, DISSOLVE_LIGHTER, RENDER_FIELDS, 4, DISSOLVE_DARKER, 5, 4, DISSOLVE_DARKER,
       RENDER_FIELDS},
      {"made past every bound", MaxEdit + 1, -1, 2, -1, 0, 0, MaxEdit, DISSOLVE_BLEND, RENDER_FRAMES},
      {"made negative", -4, DISSOLVE_DARKER, RENDER_FIELDS, -1, 0, 0, 0, DISSOLVE_DARKER, RENDER_FIELDS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoDissolve d(c.madeLength, DissolveTypes(c.madeType), RenderingModes(c.madeMode), nullptr);
    if (c.setLength >= 0) d.setParameters(c.setLength, DissolveTypes(c.setType), RenderingModes(c.setMode), nullptr);
    EXPECT_EQ(d.getLength(), c.length);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.renderMode, c.mode);
    MoDissolve* back = readBackBeforeText(d);
    EXPECT_NE(back, nullptr) << "the stream was found damaged or lost what was saved after";
    if (!back) continue;
    EXPECT_EQ(back->getLength(), c.length);
    EXPECT_EQ(back->type, c.type);
    EXPECT_EQ(back->renderMode, c.mode);
    back->unref();
  }
}

// A virtual source is made with a length the stream reads back, the nearest to the one asked.
TEST(MoStorableValues, VirtualSourceLength) {
  const long maxSource = MaxStoredMontageLength;
  const struct {
    long asked, kept;
  } cases[] = {{0, 0}, {-1, 0}, {maxSource, maxSource}, {maxSource + 1, maxSource}, {(1L << 32) + 5, maxSource}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    MoVSrcVirtual v(8, c.asked);
    EXPECT_EQ(v.GetLength(), c.kept);
    MoVSrcVirtual* back = readBackBeforeText(v);
    EXPECT_NE(back, nullptr) << "the stream was found damaged or lost what was saved after";
    if (!back) continue;
    EXPECT_EQ(back->GetLength(), c.kept);
    back->unref();
  }
}

}  // namespace
