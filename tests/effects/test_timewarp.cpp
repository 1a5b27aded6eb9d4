// The timewarp effect as timewarp clips use it: the shared path of unblended results, the
// setup files that keep a clip's curves, and the clip rendered through it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "effects/timewarp.h"
#include "model/po_stream.h"
#include "tests/desktop/edit_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unwritable_channel.h"

namespace {

class TimewarpFixture : public EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    ModelNeighbourHooks& m = ModelNeighbours;
    m.TimewarpSave = TimewarpSave;
    m.TimewarpLoadChannel = TimewarpLoadChannel;
    m.TimewarpDoProcess = TimewarpDoProcess;
    std::snprintf(TimewarpDirectory, sizeof TimewarpDirectory, "%s", ZELKO_TEST_TMP);
    TimewarpMakeChannels();
  }
  void TearDown() override {
    std::snprintf(TimewarpDirectory, sizeof TimewarpDirectory, "%s", "");
    EditFixture::TearDown();
  }
};

TEST_F(TimewarpFixture, UnblendedResultsShareTheInputFrames) {
  MoVSource* in = source('A', 5);
  in->ref();
  ClipRecord* src = in->getClipStructPtr(nullptr, nullptr);
  struct Case {
    const char* what;
    long length;
    float mix;
    RenderingModes mode;
    int result;
    const char* frames;
  };
  const Case cases[] = {
      {"forward", 5, 0.0f, RENDER_FRAMES, 1, "A0 A1 A2 A3 A4"},
      {"reversed", -5, 0.0f, RENDER_FRAMES, 1, "A4 A3 A2 A1 A0"},
      {"reversed fields are rendered", -5, 0.0f, RENDER_FIELDS, 0, "K K K K K"},
      {"blended", 5, 2.0f, RENDER_FRAMES, 0, "K K K K K"},
      {"another length", 3, 0.0f, RENDER_FRAMES, 0, "K K K"},
      {"a mix below the range, taken as 0", 5, -1.0f, RENDER_FRAMES, 1, "A0 A1 A2 A3 A4"},
  };
  int32_t keptSpeed = TimewarpConstantSpeed, keptLength = TimewarpLengthNumeric.Value;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto* out = new MoVSource;
    out->ref();
    ClipRecord* rec = out->allocateClip(ReelHidden, std::labs(k.length), -1, 1);
    EXPECT_EQ(TimewarpDoProcess(src, rec, k.length, k.mix, k.mode, nullptr, 0), k.result);
    EXPECT_EQ(frames(out, COMPUTE_LAYOUT), k.frames);
    expectCountsMatchAllHolders({});
    out->unref();
  }
  EXPECT_EQ(TimewarpDoProcess(nullptr, src, 5, 0.0f, RENDER_FRAMES, nullptr, 0), 0);
  EXPECT_EQ(TimewarpConstantSpeed, keptSpeed);
  EXPECT_EQ(TimewarpLengthNumeric.Value, keptLength);
  in->unref();
  expectNothingReferenced();
}

// A clip whose own mix curve is keyed below the menu's range renders as a mix of 0: it
// shares the input's frames as a curve keyed at 0 does.
TEST_F(TimewarpFixture, AClipsMixCurveHeldToZeroShares) {
  MoVSource* in = source('A', 5);
  in->ref();
  ClipRecord* src = in->getClipStructPtr(nullptr, nullptr);
  struct Case {
    const char* what;
    float key;
  };
  const Case cases[] = {{"keyed at 0", 0.0f}, {"keyed below the range", -1.0f}};
  std::string shared;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TimewarpResetChannels();
    ChannelStruct* curve = ChCopy(TimewarpChannels[0]);
    ChannelStruct* mix = ChGetChild(ChGetByName(curve, "Mix"));
    ASSERT_NE(mix, nullptr);
    ChSetValueClipping(mix, 0, 0.0f, 0.0f);
    ChSetValue(mix, k.key);
    ChKey(mix, 1.0f, 1);
    auto* out = new MoVSource;
    out->ref();
    ClipRecord* rec = out->allocateClip(ReelHidden, 5, -1, 1);
    EXPECT_EQ(TimewarpDoProcess(src, rec, 5, 0.0f, RENDER_FRAMES, curve, 0), 1);
    const std::string got = frames(out, COMPUTE_LAYOUT);
    if (shared.empty()) shared = got;
    EXPECT_EQ(got, shared) << "the input's frames, as the curve keyed at 0 shares them";
    out->unref();
    ChDispose(&curve);
  }
  in->unref();
}

// A setup whose text did not all reach the file (a full disk) is the system's error, never a
// saved setup.
TEST_F(TimewarpFixture, ASetupCutShortByTheDiskIsAnError) {
  std::remove((std::string(TimewarpDirectory) + "/cut." + TimewarpExtension).c_str());
  int32_t error = 0;
  {
    const FileSizeLimit limit(32);
    try {
      TimewarpSave("cut", "", 1);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
  }
  EXPECT_EQ(error, EFBIG);
}

// A curve holding a number no reader takes cannot be written: the save is an error, and the
// setup saved before, with its keys, stays as it was.
TEST_F(TimewarpFixture, ASetupWhoseCurveCannotBeWrittenKeepsTheOldFile) {
  const std::string path = std::string(TimewarpDirectory) + "/kept." + TimewarpExtension;
  const auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  ChannelStruct* timing = TimewarpChannels[1];
  for (const UnwritableKey& c : kUnwritableKeys) {
    SCOPED_TRACE(c.what);
    TimewarpResetChannels();
    ChSetValue(timing, 7.0f);
    ChKey(timing, 3.0f, 1);
    ChSetValue(timing, 12.0f);
    ChKey(timing, 9.0f, 1);
    ASSERT_STREQ(TimewarpSave("kept", "", 1), "kept");
    ChannelStruct* want = ChCopy(TimewarpChannels[0]);
    const std::string saved = bytes(path);
    const std::set<std::string> before = namesIn(TimewarpDirectory);
    c.spoil(ChGetKeyFromIndex(timing, ChGetSize(timing) - 1));
    int32_t error = 0;
    try {
      TimewarpSave("kept", "", 1);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(bytes(path), saved);
    EXPECT_EQ(namesIn(TimewarpDirectory), before) << "nothing left beside the setup";
    TimewarpResetChannels();
    ASSERT_EQ(TimewarpLoadChannel("kept", 0), TimewarpChannels[0]);
    EXPECT_TRUE(ChCompareChannels(TimewarpChannels[0], want)) << "the keys saved before are kept";
    ChDispose(&want);
  }
  // The module's curves outlive the test: the next one starts from them unkeyed.
  TimewarpResetChannels();
}

TEST_F(TimewarpFixture, SetupFilesKeepTheCurvesAndSettings) {
  TimewarpFieldMode = 1;
  TimewarpFramesNumeric.Value = 24;
  TimewarpTrailMode = 1;
  ChannelStruct* timing = TimewarpChannels[1];
  ChSetValue(timing, 7.0f);
  ChKey(timing, 3.0f, 1);
  ChannelStruct* want = ChCopy(TimewarpChannels[0]);
  EXPECT_STREQ(TimewarpSave(nullptr, "fallback", 1), "fallback");
  EXPECT_STREQ(TimewarpSetupName, "");
  TimewarpFieldMode = 0;
  TimewarpFramesNumeric.Value = 10;
  TimewarpTrailMode = 0;
  TimewarpResetChannels();
  ASSERT_EQ(TimewarpLoadChannel("fallback", 0), TimewarpChannels[0]);
  EXPECT_TRUE(ChCompareChannels(TimewarpChannels[0], want));
  EXPECT_EQ(TimewarpFieldMode, 1);
  EXPECT_EQ(TimewarpFramesNumeric.Value, 24);
  EXPECT_EQ(TimewarpFrameNumeric.Max, 24);
  EXPECT_EQ(TimewarpTrailMode, 1);
  EXPECT_EQ(TimewarpLoadChannel("missing", 0), nullptr);

  // Another version reads the same; unknown words are skipped; a body without its end fails;
  // a file without the version keyword changes nothing.
  std::string dir = ZELKO_TEST_TMP;
  auto write = [&](const char* name, const char* text) {
    std::ofstream(dir + "/" + name + ".timewarp") << text;
  };
  write("other", "TimewarpFileVersion 0.5\nCreationDate x\n\nFields 1\nColour blue\nTrail maybe\nEnd\n");
  TimewarpTrailMode = 1;
  TimewarpFieldMode = 0;
  EXPECT_NE(TimewarpLoadChannel("other", 0), nullptr);
  EXPECT_EQ(TimewarpFieldMode, 1);
  EXPECT_EQ(TimewarpTrailMode, 0);
  write("cut", "TimewarpFileVersion 1.0\nCreationDate x\n\nFields 0\n");
  EXPECT_EQ(TimewarpLoadChannel("cut", 0), nullptr);
  write("alien", "Fields 1\nEnd\n");
  TimewarpFieldMode = 0;
  EXPECT_EQ(TimewarpLoadChannel("alien", 0), nullptr);
  EXPECT_EQ(TimewarpFieldMode, 0);
  ChDispose(&want);
}

// A value typed without a key lives in its curve alone, and the renders read the mix and
// weight fields: a load gives each field the value its unkeyed curve brought, so a loaded
// setup (and a clip's curve read back after a restart) renders as it did when saved. A keyed
// curve gives its field the value at the current frame.
TEST_F(TimewarpFixture, ALoadGivesTheFieldsTheValuesOfTheirUnkeyedCurves) {
  struct Field {
    int channel;
    float typed;
    std::function<float()> shown;
  };
  const Field fields[] = {
      {3, 3.5f, [] { return TimewarpMixNumeric.FloatValue; }},
      {5, 2.0f, [] { return TimewarpPreTrailNumeric.FloatValue; }},
      {6, 0.5f, [] { return TimewarpPostTrailNumeric.FloatValue; }},
      {7, 60.0f, [] { return float(TimewarpPreWeightNumeric.Value); }},
      {8, 40.0f, [] { return float(TimewarpPostWeightNumeric.Value); }},
  };
  for (const Field& f : fields) ChSetValue(TimewarpChannels[f.channel], f.typed);
  ASSERT_STREQ(TimewarpSave("typed", "", 1), "typed");
  TimewarpMixNumeric.FloatValue = 2.0f;
  TimewarpPreTrailNumeric.FloatValue = TimewarpPostTrailNumeric.FloatValue = 1.0f;
  TimewarpPreWeightNumeric.Value = TimewarpPostWeightNumeric.Value = 100;
  TimewarpResetChannels();
  ASSERT_NE(TimewarpLoadChannel("typed", 0), nullptr);
  for (const Field& f : fields) EXPECT_EQ(f.shown(), f.typed) << "channel " << f.channel;
}

TEST_F(TimewarpFixture, AClipRendersThroughTheEffectAndKeepsItsCurveInAFile) {
  MoVSource* in = source('A', 4);
  in->ref();
  ChannelStruct* curve = ChCopy(TimewarpChannels[0]);
  ChKey(ChGetByName(curve, "Timing"), 2.0f, 1);
  auto* t = static_cast<MoVTW*>(timewarpCreate(in, 0.0f, RENDER_FRAMES, -4, curve, 0));
  t->ref();
  EXPECT_STRNE(t->getSetupName(), "");
  // The shared path of the effect makes the clip clean.
  auto* plain = static_cast<MoVTW*>(timewarpCreate(in, 0.0f, RENDER_FRAMES, -4, nullptr, 0));
  plain->ref();
  EXPECT_EQ(frames(plain), "A3 A2 A1 A0");
  EXPECT_EQ(plain->GetZelkoClipDirtiness(), CLIP_CLEAN);
  // Without the frame store's work buffers a blended timewarp renders nothing and stays dirty.
  plain->setMixFactor(1.0f);
  plain->render(COMPUTE_MISSING);
  EXPECT_EQ(plain->GetZelkoClipDirtiness(), CLIP_DIRTY);

  // Read back, the clip has no curve until it is asked for; then the file gives it.
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out.put(t);
  }
  std::istringstream is(std::string(reinterpret_cast<const char*>(dev.data()), dev.size()));
  PoBase* got = nullptr;
  {
    PoInput in2(is);
    in2 >> got;
  }
  auto* back = dynamic_cast<MoVTW*>(got);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->channelInMemory(), nullptr);
  TimewarpInfoStruct info{};
  back->getInfo(info);
  ASSERT_NE(info.channel, nullptr);
  // The file holds the module's tree as it was when the clip saved it.
  EXPECT_TRUE(ChCompareChannels(info.channel, TimewarpChannels[0]));
  // A changed curve is saved under the clip's identity, which the change then renews.
  std::string first = t->getSetupName();
  EXPECT_EQ(t->setChannel(curve), 1);
  EXPECT_EQ(t->getSetupName(), first);
  ChKey(ChGetByName(curve, "Timing"), 3.0f, 1);
  EXPECT_EQ(t->setChannel(curve), 1);
  EXPECT_EQ(t->getSetupName(), first);
  EXPECT_NE(std::string(t->who().toString()), first);
  ChKey(ChGetByName(curve, "Timing"), 4.0f, 1);
  EXPECT_EQ(t->setChannel(curve), 1);
  EXPECT_NE(t->getSetupName(), first);
  got->unref();
  plain->unref();
  t->unref();
  ChDispose(&curve);
  in->unref();
  expectNothingReferenced();
}

TEST_F(TimewarpFixture, SetupFilesKeepTheirFormAndClampTheirFrames) {
  // The default set-up written at a fixed time gives the stored file byte for byte.
  const char* tz = std::getenv("TZ");
  std::string keptTz = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  TimewarpClock = [](std::time_t* t) -> std::time_t {
    if (t) *t = 1000000000;
    return 1000000000;
  };
  TimewarpSourceLength = 20;
  TimewarpFramesNumeric.Value = 40;
  TimewarpFieldMode = 1;
  TimewarpTrailMode = 0;
  TimewarpResetChannels();
  TimewarpSave("golden", "", 1);
  TimewarpClock = std::time;
  if (tz) setenv("TZ", keptTz.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  auto readAll = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string dir = ZELKO_TEST_TMP;
  EXPECT_EQ(readAll(dir + "/golden.timewarp"),
            readAll(std::string(ZELKO_SOURCE_DIR) + "/tests/effects/fixtures/default.timewarp"));

  // A count of frames at or below 0 takes the field's minimum, so the timing range stays finite;
  // a current frame of 20 past the count read comes back to its last frame.
  struct Case {
    const char* frames;
    int32_t want, wantFrame;
  };
  const Case cases[] = {{"0", 1, 1}, {"-7", 1, 1}, {"12", 12, 12}, {"20000", 10000, 20}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.frames);
    TimewarpFramesNumeric.Value = 30;
    TimewarpFrameNumeric.Max = 30;
    TimewarpFrameNumeric.Value = 20;
    std::ofstream(dir + "/count.timewarp")
        << "TimewarpFileVersion 1.0\nCreationDate x\n\nFrames " << k.frames << "\nEnd\n";
    ASSERT_NE(TimewarpLoadChannel("count", 0), nullptr);
    EXPECT_EQ(TimewarpFramesNumeric.Value, k.want);
    EXPECT_EQ(TimewarpFrameNumeric.Max, k.want);
    EXPECT_EQ(TimewarpFrameNumeric.Value, k.wantFrame);
    float lo = 0, hi = 0;
    TimewarpResetChannels();
    ChGetValueClipping(TimewarpChannels[1], &lo, &hi);
    EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi));
  }
  // A field mode reads as a clip's render mode does: 1 is fields, anything else frames.
  struct ModeCase {
    const char* fields;
    int32_t want;
  };
  const ModeCase modes[] = {{"1", 1}, {"0", 0}, {"2", 0}, {"-1", 0}};
  for (const ModeCase& k : modes) {
    SCOPED_TRACE(k.fields);
    TimewarpFieldMode = 1 - k.want;
    std::ofstream(dir + "/mode.timewarp")
        << "TimewarpFileVersion 1.0\nCreationDate x\n\nFields " << k.fields << "\nEnd\n";
    ASSERT_NE(TimewarpLoadChannel("mode", 0), nullptr);
    EXPECT_EQ(TimewarpFieldMode, k.want);
  }
  TimewarpSourceLength = 0;
  TimewarpFramesNumeric.Value = 10;
  TimewarpFrameNumeric.Value = 1;
  TimewarpFieldMode = 0;
  TimewarpResetChannels();
}

}  // namespace
