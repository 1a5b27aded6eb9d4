// The dissolve editor over the effect tests' file-backed store: the curve's keys as the length
// changes (also after a setup of another length is loaded), the total of the joined clips, the
// result entries, undo of the length, the cross-fade fields; and the key moves that keep a
// key's locks and slopes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "channels/chEdit.h"
#include "desktop/editing.h"
#include "desktop/softedit.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/spline_keys.h"
#include "shell/graphics.h"
#include "shell/numeric.h"
#include "tests/effects/module_fixture.h"

namespace {

std::vector<float> framesOf(ChannelStruct* c) {
  std::vector<float> f;
  for (int32_t i = 0; i < ChGetSize(c); ++i) f.push_back(ChKeyGetFrame(ChGetKeyFromIndex(c, i)));
  return f;
}

ChannelStruct* keyed(std::initializer_list<float> frames) {
  ChannelStruct* c = ChAllocate("keys");
  float v = 0;
  for (float f : frames) {
    ChSetValue(c, v += 10.0f);
    ChKey(c, f, 1);
  }
  return c;
}

TEST(SplineKeys, MovesKeepLocksAndSlopesAndNeverPassAKey) {
  ChannelStruct* c = keyed({2.0f, 4.0f});
  ChKeyStruct* k = ChGetKeyFromIndex(c, 0);
  ChKeySetFrameLock(k, 1);
  ChKeySetDeleteLock(k, 1);
  ChKeySetBreakVel(k, 1);
  ChKeySetLeftVel(k, 0.25f);
  ChKeySetRightVel(k, -3.0f);
  ChKeyMove(c, 0, 3.0f);
  ASSERT_EQ(framesOf(c), (std::vector<float>{3.0f, 4.0f}));
  k = ChGetKeyFromIndex(c, 0);
  EXPECT_EQ(ChKeyGetValue(k), 10.0f);
  EXPECT_EQ(ChKeyGetFrameLock(k), 1);
  EXPECT_EQ(ChKeyGetValueLock(k), 0);
  EXPECT_EQ(ChKeyGetDeleteLock(k), 1);
  EXPECT_EQ(ChKeyGetBreakVel(k), 1);
  EXPECT_EQ(ChKeyGetLeftVel(k), 0.25f);
  EXPECT_EQ(ChKeyGetRightVel(k), -3.0f);
  EXPECT_EQ(ChKeyGetAutoLeftVel(k), 0);
  EXPECT_EQ(ChKeyGetAutoRightVel(k), 0);
  ChKeyMove(c, 1, 4.0f);  // onto its own frame
  EXPECT_EQ(framesOf(c), (std::vector<float>{3.0f, 4.0f}));
  ChDispose(&c);

  struct Case {
    const char* what;
    float pivot, left, right;
    std::vector<float> want;
  };
  // Keys 2, 4, 6, 8 carrying values 10 to 40: any key passing another would lose one.
  const Case cases[] = {
      {"pivot between keys", 5.0f, 0.5f, 2.0f, {3.5f, 4.5f, 7.0f, 11.0f}},
      {"pivot on a key stays", 4.0f, 2.0f, 0.5f, {0.0f, 4.0f, 5.0f, 6.0f}},
      {"pivot before all", 0.0f, 3.0f, 2.0f, {4.0f, 8.0f, 12.0f, 16.0f}},
      {"pivot after all, shrinking", 10.0f, 0.5f, 3.0f, {6.0f, 7.0f, 8.0f, 9.0f}},
      {"a factor of 1 moves nothing", 5.0f, 1.0f, 1.0f, {2.0f, 4.0f, 6.0f, 8.0f}},
      {"a negative factor does nothing", 5.0f, -1.0f, 2.0f, {2.0f, 4.0f, 6.0f, 8.0f}},
  };
  for (const Case& k : cases) {
    ChannelStruct* s = keyed({2.0f, 4.0f, 6.0f, 8.0f});
    ChScaleSpline(s, k.pivot, k.left, k.right);
    EXPECT_EQ(framesOf(s), k.want) << k.what;
    std::vector<float> values;
    for (int32_t i = 0; i < ChGetSize(s); ++i) values.push_back(ChKeyGetValue(ChGetKeyFromIndex(s, i)));
    EXPECT_EQ(values, (std::vector<float>{10.0f, 20.0f, 30.0f, 40.0f})) << k.what;
    ChDispose(&s);
  }
  for (float offset : {3.0f, -3.0f, 0.0f}) {
    ChannelStruct* s = keyed({2.0f, 4.0f, 5.0f});
    ChTranslateSpline(s, offset);
    EXPECT_EQ(framesOf(s), (std::vector<float>{2.0f + offset, 4.0f + offset, 5.0f + offset})) << offset;
    ChDispose(&s);
  }
}

// A key that lands within the key spacing of another stops that far short of it instead of
// taking its place, so no key is lost and the frames stay ascending: moves onto a
// neighbour, moves too small to leave the key's own frame behind, and scales that pile keys
// together (a 10000-frame dissolve set to 1 frame scales by 2 / 10001).
TEST(SplineKeys, KeysLandingOnOthersStopShortOfThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> keys;
    void (*edit)(ChannelStruct*);
  } cases[] = {
      {"a key moved just past its neighbour", {{10, 1}, {20, 2}, {30, 3}},
       [](ChannelStruct* c) { ChKeyMove(c, 0, 20.001f); }},
      {"a key moved just before its neighbour", {{10, 1}, {20, 2}, {30, 3}},
       [](ChannelStruct* c) { ChKeyMove(c, 2, 20.0005f); }},
      {"a key moved by less than the tolerance", {{10, 1}, {20, 2}},
       [](ChannelStruct* c) { ChKeyMove(c, 1, 20.0005f); }},
      {"a key moved onto a neighbour at a large frame", {{1e6f, 1}, {1e6f + 10, 2}},
       [](ChannelStruct* c) { ChKeyMove(c, 1, 1e6f); }},
      {"a strong shrink", {{1, 10}, {10, 20}, {20, 30}},
       [](ChannelStruct* c) { ChScaleSpline(c, 0, 0.0002f, 0.0002f); }},
      {"a shrink to nothing about a key", {{2, 10}, {4, 20}, {6, 30}, {8, 40}},
       [](ChannelStruct* c) { ChScaleSpline(c, 4, 0, 0); }},
      {"a stretch by a hair", {{1, 10}, {5, 20}, {10, 30}},
       [](ChannelStruct* c) { ChScaleSpline(c, 0, 1.0001f, 1.0001f); }},
  };
  for (const Case& k : cases) {
    ChannelStruct* c = ChAllocate("keys");
    for (auto [f, v] : k.keys) {
      ChSetValue(c, v);
      ChKey(c, f, 1);
    }
    k.edit(c);
    std::vector<float> values, want;
    for (auto kv : k.keys) want.push_back(kv.second);
    for (int32_t i = 0; i < ChGetSize(c); ++i)
      values.push_back(ChKeyGetValue(ChGetKeyFromIndex(c, i)));
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, want) << k.what;
    const std::vector<float> f = framesOf(c);
    for (size_t i = 1; i < f.size(); ++i)
      EXPECT_GE(double(f[i]) - double(f[i - 1]), 0.0019)
          << k.what << ": keys " << i - 1 << " and " << i;
    ChDispose(&c);
  }
}

class DissolveEditor : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    alpha = GraphicsAlpha;
    GraphicsAlpha = 0;
    DissolveInit();
    DissolveResetAll();
    DissolveInfo.fieldMode = 0;
    DissolveInfo.quick = 0;
    DissolveLength = 10;
    DissolveRateNumeric = {{10}, {1}, {10000}, 1.0f};
  }
  void TearDown() override {
    GraphicsAlpha = alpha;
    DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
    DissolveLength = 10;
    DissolveRateNumeric = {{10}, {1}, {10000}, 1.0f};
    DissolveResetAll();
    ModuleFixture::TearDown();
  }
  // The editor on a transition of `length` frames between clips of a and b frames.
  void open(int32_t a, int32_t b, long length, int32_t slip1 = 0, int32_t slip2 = 0) {
    outgoing = input(1, a);
    incoming = input(2, b);
    DissolveSetInputs(outgoing, slip1, slip1, incoming, slip2, slip2);
    DissolveSetup(length);
  }
  static ChKeyStruct* key(float frame) { return ChGetKeyFromFrame(DissolveChannels, frame); }

  int32_t alpha = 0;
  ClipRecord* outgoing = nullptr;
  ClipRecord* incoming = nullptr;
};

TEST_F(DissolveEditor, ALongerTransitionScalesItsKeys) {
  open(30, 30, 10);
  EXPECT_EQ(ModuleInfo, &DissolveInfo);
  EXPECT_EQ(framesOf(DissolveChannels), (std::vector<float>{0.0f, 11.0f}));
  EXPECT_EQ(ModuleFramesNumeric.Value, 10);
  EXPECT_EQ(ModuleFramesNumeric.Min, 30);
  EXPECT_EQ(ModuleFramesNumeric.Max, 59);
  EXPECT_EQ(DissolveRateNumeric.Max, 30);
  ChSetValue(DissolveChannels, 40.0f);
  ChKey(DissolveChannels, 6.0f, 1);
  DissolveRateNumeric.Value = 20;
  Dissolve_NC_Rate(3);
  const std::vector<float> f = framesOf(DissolveChannels);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_NEAR(f[1], 6.0f * 21.0f / 11.0f, 1e-4);
  EXPECT_EQ(f[2], 21.0f);
  EXPECT_EQ(ChKeyGetValue(key(f[1])), 40.0f);
  EXPECT_EQ(ChKeyGetValue(key(21.0f)), 0.0f);
  ChKeyStruct* start = key(0.0f);
  EXPECT_EQ(ChKeyGetValue(start), 100.0f);
  EXPECT_EQ(ChKeyGetFrameLock(start) + ChKeyGetValueLock(start) + ChKeyGetDeleteLock(start), 3);
  EXPECT_EQ(DissolveLength, 20);
  EXPECT_EQ(ModuleFramesNumeric.Value, 20);
  EXPECT_EQ(ModuleFrameNumeric.Max, 20);
  // A code other than the ends of an entry changes nothing; undo gives the length back.
  ModuleBackup(&DissolveInfo, 1);
  DissolveRateNumeric.Value = 5;
  Dissolve_NC_Rate(1);
  EXPECT_EQ(DissolveLength, 20);
  DissolveRateNumeric.Value = 15;
  Dissolve_NC_Rate(2);
  EXPECT_EQ(framesOf(DissolveChannels).back(), 16.0f);
  ModuleBackup(&DissolveInfo, 0);
  EXPECT_EQ(DissolveLength, 20);
  EXPECT_EQ(framesOf(DissolveChannels), f);
}

// Undo of a length entered, or of a setup of another length loaded, through the module's own
// undo: the curve comes back as it was, ending a frame after the length given back.
TEST_F(DissolveEditor, UndoOfALengthGivesTheCurveBackAsItWas) {
  std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", ZELKO_TEST_TMP);
  struct Case {
    int32_t before, after;
    bool loaded;
  };
  for (const Case& k : {Case{10, 20, false}, Case{20, 5, false}, Case{10, 10, false}, Case{10, 20, true},
                        Case{20, 5, true}}) {
    SCOPED_TRACE(testing::Message() << k.before << " then " << k.after << (k.loaded ? " loaded" : " entered"));
    std::string name = "undo" + std::to_string(k.after);
    if (k.loaded) {
      open(25, 25, k.after);
      std::remove((std::string(ZELKO_TEST_TMP) + "/" + name + ".dissolve").c_str());
      DissolveSaveFromLibrary(name.data());
      ModuleEnd(&DissolveInfo);
      DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
      for (int16_t r : {2, 1}) ClipDelete(r, 0);
    }
    open(25, 25, k.before);
    ASSERT_NE(DissolveInfo.channelEditor, nullptr);
    const std::vector<float> before = framesOf(DissolveChannels);
    if (k.loaded) {
      DissolveLoadFromLibrary(name.data());
    } else {
      ModuleBackup(&DissolveInfo, 1);
      DissolveRateNumeric.Value = k.after;
      Dissolve_NC_Rate(3);
    }
    ASSERT_FLOAT_EQ(framesOf(DissolveChannels).back(), float(k.after + 1));
    ModuleUndo();
    EXPECT_EQ(DissolveLength, k.before);
    EXPECT_EQ(DissolveRateNumeric.Value, k.before);
    EXPECT_EQ(framesOf(DissolveChannels), before);
    ModuleEnd(&DissolveInfo);
    DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
    for (int16_t r : {2, 1}) ClipDelete(r, 0);
  }
  DissolveDirectory[0] = 0;
}

// Undo exchanges the curve with the channel editor's copy, and the length goes with it,
// whether the copy was taken by the module's backup or by an edit of the editor's own (a key
// dragged): after every step the curve ends a frame after the length shown, and a second undo
// redoes.
TEST_F(DissolveEditor, UndoKeepsTheLengthWithTheCurveGivenBack) {
  using Step = void (*)();
  const Step setKey = [] { ModuleSetKey(); };
  const Step length20 = [] {
    DissolveRateNumeric.Value = 20;
    Dissolve_NC_Rate(3);
  };
  const Step drag = [] {
    CeBackupChannel(DissolveInfo.channelEditor);
    ChSetValue(DissolveChannels, 30.0f);
    ChKey(DissolveChannels, 12.0f, 1);
  };
  const Step undo = [] { ModuleUndo(); };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int32_t length;
    size_t keys;
  };
  const Case cases[] = {
      {"set key, length 20, undo, undo", {setKey, length20, undo, undo}, 20, 3},
      {"length 20, the editor's drag, undo", {length20, drag, undo}, 20, 2},
      {"backup, length 20, undo", {[] { ModuleBackup(&DissolveInfo, 1); }, length20, undo}, 10, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    open(25, 25, 10);
    for (size_t i = 0; i < k.steps.size(); ++i) {
      k.steps[i]();
      const std::vector<float> f = framesOf(DissolveChannels);
      ASSERT_FALSE(f.empty());
      EXPECT_FLOAT_EQ(f.back(), float(DissolveLength + 1)) << "step " << i;
      EXPECT_EQ(DissolveRateNumeric.Value, DissolveLength) << "step " << i;
      EXPECT_EQ(ModuleFramesNumeric.Value, DissolveLength) << "step " << i;
      EXPECT_NEAR(ChGetInterpolatedValue(DissolveChannels, float(DissolveLength + 1)), 0.0f, 1e-3) << "step " << i;
    }
    EXPECT_EQ(DissolveLength, k.length);
    EXPECT_EQ(framesOf(DissolveChannels).size(), k.keys);
    ModuleEnd(&DissolveInfo);
    DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
    for (int16_t r : {2, 1}) ClipDelete(r, 0);
  }
}

// A setup file's rate goes to the field unchecked, however large.
TEST_F(DissolveEditor, TheLargestLengthScalesTheKeysWithoutOverflow) {
  open(30, 30, 10);
  DissolveRateNumeric.Value = INT32_MAX;
  Dissolve_NC_Rate(3);
  EXPECT_EQ(DissolveLength, INT32_MAX);
  EXPECT_FLOAT_EQ(framesOf(DissolveChannels).back(), float(int64_t(INT32_MAX) + 1));
}

// A shrink that brings curve keys within the key spacing of the start frame keeps them: they
// stop the spacing short of the remade start key on their own side, and keys packed behind
// them follow so that the keys stay apart.
TEST_F(DissolveEditor, KeysShrunkOntoTheStartKeyStayApartFromIt) {
  struct Case {
    std::vector<float> keys;      // added while the transition is 10000 frames long
    std::vector<float> expected;  // the frames once it is 1 frame long
  };
  const float s = ChKeySpacing;
  open(30, 30, 10);
  for (const Case& k : {Case{{1.0f}, {0.0f, s, 2.0f}}, Case{{1.0f, 2.0f}, {0.0f, s, 2.0f * s, 2.0f}},
                        Case{{-1.0f}, {-s, 0.0f, 2.0f}}}) {
    DissolveRateNumeric.Value = 10000;
    Dissolve_NC_Rate(3);
    DissolveSetDefaultKeys(1);
    float value = 10.0f;
    for (float f : k.keys) {
      ChSetValue(DissolveChannels, value += 10.0f);
      ChKey(DissolveChannels, f, 1);
    }
    DissolveRateNumeric.Value = 1;
    Dissolve_NC_Rate(3);
    const std::vector<float> f = framesOf(DissolveChannels);
    EXPECT_EQ(f.size(), k.expected.size()) << k.keys[0];
    if (f.size() != k.expected.size()) continue;
    value = 10.0f;
    for (size_t i = 0; i < f.size(); ++i) {
      EXPECT_FLOAT_EQ(f[i], k.expected[i]) << k.keys[0] << " key " << i;
      if (i > 0) {
        EXPECT_GE(f[i] - f[i - 1], s * 0.999f) << k.keys[0] << " key " << i;
      }
      ChKeyStruct* got = ChGetKeyFromIndex(DissolveChannels, int32_t(i));
      if (f[i] == 0.0f) {
        EXPECT_EQ(ChKeyGetValue(got), 100.0f);
        EXPECT_EQ(ChKeyGetFrameLock(got) + ChKeyGetValueLock(got) + ChKeyGetDeleteLock(got), 3);
      } else if (f[i] != 2.0f) {
        EXPECT_EQ(ChKeyGetValue(got), value += 10.0f) << k.keys[0] << " key " << i;
      }
    }
  }
}

TEST_F(DissolveEditor, TheTotalOfTheJoinedClipsGivesTheLength) {
  open(30, 25, 10);
  ModuleFrameNumeric.Value = 50;
  ModuleFramesNumeric.Value = 45;
  Dissolve_NC_Frames(3);
  EXPECT_EQ(DissolveLength, 10);
  EXPECT_EQ(ModuleFrameNumeric.Max, 10);
  EXPECT_EQ(ModuleFrameNumeric.Value, 10);
  ModuleFramesNumeric.Value = 40;
  Dissolve_NC_Frames(5);
  EXPECT_EQ(DissolveLength, 15);
  EXPECT_EQ(framesOf(DissolveChannels), (std::vector<float>{0.0f, 16.0f}));
}

// A setup of another length loaded into the editor: the length entered again, or stepped on,
// scales the curve from the length loaded, so that it still ends at the transition's end.
TEST_F(DissolveEditor, TheNextLengthEntryScalesFromTheLengthLoaded) {
  std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", ZELKO_TEST_TMP);
  struct Case {
    int32_t saved, open;
  };
  for (const Case& k : {Case{20, 10}, Case{5, 10}, Case{10, 10}}) {
    SCOPED_TRACE(testing::Message() << k.saved << " frames loaded into " << k.open);
    open(25, 25, k.saved);
    std::string name = "length" + std::to_string(k.saved);
    std::remove((std::string(ZELKO_TEST_TMP) + "/" + name + ".dissolve").c_str());
    DissolveSaveFromLibrary(name.data());
    ModuleEnd(&DissolveInfo);
    DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
    for (int16_t r : {2, 1}) ClipDelete(r, 0);
    open(25, 25, k.open);
    DissolveLoadFromLibrary(name.data());
    EXPECT_EQ(DissolveRateNumeric.Value, k.saved);
    EXPECT_EQ(framesOf(DissolveChannels).back(), float(k.saved + 1));
    for (int32_t code : {3, 5}) {
      if (code == 5) ++DissolveRateNumeric.Value;
      Dissolve_NC_Rate(code);
      const int32_t length = code == 3 ? k.saved : k.saved + 1;
      EXPECT_EQ(DissolveLength, length) << "code " << code;
      EXPECT_FLOAT_EQ(framesOf(DissolveChannels).back(), float(length + 1)) << "code " << code;
      EXPECT_NEAR(ChGetInterpolatedValue(DissolveChannels, float(length + 1)), 0.0f, 1e-3) << "code " << code;
      EXPECT_GT(ChGetInterpolatedValue(DissolveChannels, float(length)), 0.0f) << "code " << code;
    }
    ModuleEnd(&DissolveInfo);
    DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
    for (int16_t r : {2, 1}) ClipDelete(r, 0);
  }
  DissolveDirectory[0] = 0;
}

// The frame-count field is shared by every module: the next module entered gets the whole
// range back (the dissolve's narrowed bounds do not carry over), raised to inputs longer
// than 10000 frames, so one press of "-" takes its count one frame down.
TEST_F(DissolveEditor, TheNextModuleGetsTheWholeFrameCountRange) {
  struct Case {
    const char* what;
    bool afterDissolve;
    int32_t frames, max;
  };
  for (const Case& k : {Case{"an input longer than 10000 frames", false, 12000, 12000},
                        Case{"after a dissolve between 30 and 40 frames", true, 10, 10000}}) {
    if (k.afterDissolve) {
      open(30, 40, 10);
      ASSERT_EQ(ModuleFramesNumeric.Min, 40);
      ModuleEnd(&DissolveInfo);
    }
    // The long input's entries are never read here: it needs no frames in the store.
    info.clip[0] = k.frames <= 10 ? input(3, k.frames) : ReelDoAllocateClip(3, k.frames, -1);
    info.clip[1] = k.frames <= 10 ? input(4, k.frames) : nullptr;
    ModuleSetup(&info);
    EXPECT_EQ(ModuleFramesNumeric.Value, k.frames) << k.what;
    EXPECT_EQ(ModuleFramesNumeric.Min, 1) << k.what;
    EXPECT_EQ(ModuleFramesNumeric.Max, k.max) << k.what;
    int32_t status = 1;
    NumericInit(&ModuleFramesNumeric, MENU_INT, &status, Module_NC_Frames, nullptr, 0);
    NumericAddTo(-1);
    NumericEnd();
    EXPECT_EQ(ModuleFramesNumeric.Value, k.frames - 1) << k.what;
    EXPECT_EQ(ModuleFrameNumeric.Max, k.frames - 1) << k.what;
  }
}

TEST_F(DissolveEditor, ResultEntriesComeFromEitherClipClamped) {
  open(12, 8, 6, 4, 2);
  struct Case {
    int32_t frame;
    const ClipRecord* clip;
    int32_t index;
  };
  // The middle is 6 - 3: frames 0 to 2 take the outgoing clip (slip 4), the rest the incoming
  // one (slip 2), up to its last frame.
  for (const Case& k : {Case{0, outgoing, 4}, Case{2, outgoing, 6}, Case{3, incoming, 5}, Case{5, incoming, 7},
                        Case{40, incoming, 7}}) {
    ClipFrame entry{};
    EXPECT_EQ(DissolveFill(k.frame, &entry), k.index) << k.frame;
    EXPECT_EQ(entry.No, k.clip->Frame[k.index].No) << k.frame;
  }
}

TEST_F(DissolveEditor, RenderTakesTheCurveAndTheCheckSkipsTheSameShare) {
  open(10, 10, 4);
  ModuleFrameNumeric.Value = 1;
  ModuleFrameChanged();
  // Frame 0 of the curve is 100 (all outgoing); the renders copy at 100 and 0 %.
  DissolveRender(1, 1);
  EXPECT_FLOAT_EQ(DissolveMixParam.numeric.FloatValue, 80.0f);
  ChClear(DissolveChannels);
  ChSetValue(DissolveChannels, 100.0f);
  ChKey(DissolveChannels, 1.0f, 1);
  EXPECT_EQ(DissolveCheck(1), 1);
  DissolveInfo.rendered = 1;
  DissolveRender(1, 1);
  EXPECT_EQ(DissolveCheck(1), 0);
  EXPECT_EQ(std::memcmp(DissolveInfo.result, DissolveInfo.buffer[0], size_t(FrameByteSize)), 0);
  ChSetValue(DissolveChannels, 0.0f);
  ChKey(DissolveChannels, 1.0f, 1);
  EXPECT_EQ(DissolveCheck(1), 1);
  DissolveRender(1, 1);
  EXPECT_EQ(std::memcmp(DissolveInfo.result, DissolveInfo.buffer[1], size_t(FrameByteSize)), 0);
}

TEST_F(DissolveEditor, CrossFadeFieldsFollowTheType) {
  struct Case {
    int32_t type, trail, length;
  };
  for (const Case& k : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 1}, Case{3, 1, 1}}) {
    CrossFadeType = k.type;
    UpdateShowCrossFadeTrail();
    EXPECT_EQ(ShowCrossFadeTrail, k.trail) << k.type;
    EXPECT_EQ(ShowCrossFadeLength, k.length) << k.type;
  }
  CrossFadeType = 7;
  UpdateShowCrossFadeTrail();
  EXPECT_EQ(ShowCrossFadeTrail, 1);
  CrossFadeType = 0;
}

}  // namespace
