// The dissolve editor entered from the soft edit on a montage of three shots joined by two
// dissolves: a transition's length changed and its curve edited are handed back, the
// montage renders the new curve, and the other transition opens on its own curve.
#include <cmath>
#include <sstream>
#include <string>

#include "desktop/editing.h"
#include "desktop/play.h"
#include "desktop/softedit.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "model/po_stream.h"
#include "base/eval.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "tests/desktop/edit_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

using Picture = std::vector<uint8_t>;

class SoftEditDissolve : public EditFixture {
 protected:
  static constexpr int W = 640, H = 480;
  static inline std::map<int32_t, Picture> pictures;
  static inline int32_t window = -1;

  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    window = winopen("dissolve");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
  }
  static void TearDownTestSuite() { winclose(window); }

  void SetUp() override {
    EditFixture::SetUp();
    saved = {FrameWidth, FrameHeight, FrameDepth, FramePixelSize, FrameByteSize, FrameByteSizeIO, FrameBufferSize};
    FrameWidth = 4, FrameHeight = 2, FrameDepth = 3, FramePixelSize = 8, FrameByteSize = 24, FrameByteSizeIO = 0,
    FrameBufferSize = 32;
    alpha = GraphicsAlpha;
    GraphicsAlpha = 0;
    // The player the soft edit returns to reads ahead into rings of its own; here it reads
    // nothing.
    savedBuffers = MemoryTotalBuffers, savedPage = FramePageSize, savedProxy = ProxyByteSizeIO;
    MemoryTotalBuffers = 8, FramePageSize = 4096, ProxyByteSizeIO = 256;
    PlayHires = 0;
    PlayReadListFunction = [](PlayFrameList* list, int32_t) {
      ReadFrameReOrderList(list);
      ReadFrameOrderList(list);
    };
    pictures.clear();
    ModelNeighbourHooks& m = ModelNeighbours;
    m.DissolveCompute = DissolveCompute;
    m.DissolveRenderFrame = [](DissolveTypes type, ClipFrame* a, ClipFrame* b, float w1, float w2, ClipFrame* r) {
      DissolveRenderFrame(type, a, b, w1, w2, r);
      label[r->No] = "T";
    };
    m.DissolveSaveTransition = DissolveSaveTransition;
    m.DissolveLoadTransition = DissolveLoadTransition;
    m.ReadFrame = [](int32_t f, void* buffer) {
      Picture& p = pictures[f];
      p.resize(32);
      std::copy(p.begin(), p.end(), static_cast<uint8_t*>(buffer));
    };
    m.WriteFrame = [](int32_t f, void* buffer) {
      auto* p = static_cast<uint8_t*>(buffer);
      pictures[f].assign(p, p + 32);
    };
    std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", ZELKO_TEST_TMP);
    for (int i = 0; i < 5; ++i) {
      // Room for whatever frame the module's viewer was opened on by an earlier test.
      buffers[i].assign(size_t(1) << 16, 0);
      pointers[i] = buffers[i].data();
      ModuleNeighbours.Frame[i] = &pointers[i];
    }
    EditingNeighbourHooks& e = EditingNeighbours;
    e.DissolveOperation = &DissolveOperation;
    e.DissolveRenderMode = [] { return DissolveInfo.fieldMode; };
    e.DissolveSetRenderMode = [](int32_t mode) { DissolveInfo.fieldMode = mode; };
    e.DissolveSetInputs = DissolveSetInputs;
    e.DissolveClearQuick = [] { DissolveInfo.quick = 0; };
    e.DissolveSetup = DissolveSetup;
    e.DissolveChannels = &DissolveChannels;
    DissolveInit();
    DissolveResetAll();

    for (int16_t r : {int16_t(0), SoftEditReel}) {
      Reel[r].Vertical = 0, Reel[r].FrameWidth = 90, Reel[r].FrameHeight = 72;
      Reel[r].FrameGap = 2, Reel[r].ClipGap = 45, Reel[r].Home = 304;
    }
    a = painted('A', 24, 200), b = painted('B', 24, 10), c = painted('C', 24, 120);
    MoMontage* edited = MoMontage::dissolve(a, 2, 23, b, 0, 23, 10, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    MoDissolve d(4, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
    edited->append(c, 0, 23, &d);
    edited->render(COMPUTE_MISSING);
    softMove(edited, 0, 0);
    for (MoVSource* s : {a, b, c}) s->ref();
    OriginalReel = 0, OriginalClip = 0, OriginalFrame = 0;
    PlayFrameNumeric = {{0}, {0}, {100}, 1.0f};
    SoftEditTrimMode = 0;
    SoftEditLoadReel();
    SoftEditMenuEnabled = 1;
    ASSERT_EQ(SoftEditLoaded, 1);
  }
  void TearDown() override {
    SoftEditCommitMontage();
    SoftEditMenuEnabled = 0;
    SoftEditTrxCurveEditing = 0;
    // The module's viewer would show it again with no module: it shows nothing.
    ViewingSetDisplayFunction(nullptr);
    ModuleInfo = nullptr;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (r != ReelHidden && Reel[r].ClipCount) SoftClipRemoveFromDesktop(Clip[r][Reel[r].ClipCount - 1]->SoftClip);
    for (MoVSource* s : {a, b, c}) s->unref();
    DissolveSetInputs(nullptr, 0, 0, nullptr, 0, 0);
    DissolveLength = 10;
    DissolveRateNumeric = {{10}, {1}, {10000}, 1.0f};
    DissolveResetAll();
    DissolveDirectory[0] = 0;
    EditingNeighbours = EditingNeighbourHooks{};
    ModuleNeighbours = ModuleNeighbourHooks{};
    ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
    ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
    GraphicsAlpha = alpha;
    KillPlayReadAhead();
    FramesFreeFrameLists(&PlayFrameLists);
    PlayReadListFunction = nullptr;
    MemoryTotalBuffers = savedBuffers, FramePageSize = savedPage, ProxyByteSizeIO = savedProxy;
    FrameWidth = saved.w, FrameHeight = saved.h, FrameDepth = saved.d, FramePixelSize = saved.p,
    FrameByteSize = saved.b, FrameByteSizeIO = saved.io, FrameBufferSize = saved.buffer;
    expectNothingReferenced();
    EditFixture::TearDown();
  }

  MoVSource* painted(char letter, int n, uint8_t v) {
    MoVSource* s = source(letter, n);
    for (int i = 0; i < n; ++i) pictures[s->GetInfoOnFrame(i, nullptr)->No] = Picture(32, uint8_t(v + i));
    return s;
  }
  static MoMontage* working() { return static_cast<MoMontage*>(SoftEditMontage); }
  static void goToTransition(long n) {
    for (int32_t f = 0; f < SoftEditClip->Frames; ++f)
      if (montageGetTrxAt(SoftEditMontage, f, TRX_INSIDE, nullptr, nullptr) == n) {
        PlayFrameNumeric.Value = f;
        SoftEditUpdateMenus();
        ASSERT_EQ(currTrxNb, n);
        return;
      }
    FAIL() << "no frame in transition " << n;
  }
  // The soft edit's Curve row: the editor opens, and its menu on top of the soft edit's.
  static void openCurve() {
    SoftEditTrxCurve();
    PushMenu(int16_t(MenuCurrent + 1));
  }
  static std::vector<float> keyFrames(ChannelStruct* c) {
    std::vector<float> f;
    for (int32_t i = 0; c && i < ChGetSize(c); ++i) f.push_back(ChKeyGetFrame(ChGetKeyFromIndex(c, i)));
    return f;
  }

  MoVSource *a = nullptr, *b = nullptr, *c = nullptr;
  std::vector<uint8_t> buffers[5];
  uint8_t* pointers[5] = {};
  int32_t alpha = 0, savedPage = 0, savedProxy = 0;
  int16_t savedBuffers = 0;
  struct {
    int16_t w, h, d;
    int32_t p, b, io, buffer;
  } saved;
};

TEST_F(SoftEditDissolve, ALengthAndCurveEditedComeBackAndTheOtherTransitionKeepsItsOwn) {
  goToTransition(1);
  openCurve();
  ASSERT_EQ(ModuleInfo, &DissolveInfo);
  EXPECT_EQ(DissolveLength, 10);
  EXPECT_EQ(keyFrames(DissolveChannels), (std::vector<float>{0.0f, 11.0f}));
  // Twice as long, the curve's end key moves from 11 to 21; then a key is added inside.
  DissolveRateNumeric.Value = 20;
  Dissolve_NC_Rate(3);
  EXPECT_EQ(keyFrames(DissolveChannels), (std::vector<float>{0.0f, 21.0f}));
  ChSetValue(DissolveChannels, 90.0f);
  ChKey(DissolveChannels, 15.0f, 1);
  PickItem = nullptr;
  DissolveEnd();
  EXPECT_EQ(SoftEditTrxCurveEditing, 0);
  auto* first = static_cast<MoDissolve*>(working()->getTrx(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getLength(), 20);
  ChannelStruct* kept = first->getCurve();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(keyFrames(kept), (std::vector<float>{0.0f, 15.0f, 21.0f}));
  // The montage renders its transition frames blended by the new curve.
  working()->render(COMPUTE_MISSING);
  long n = 0;
  ClipFrame* frames = first->getFrames(n);
  ASSERT_EQ(n, 20);
  for (long j = 0; j < n; ++j) {
    DissolveFrameInfoStruct info{};
    first->getInfoOnFrame(j, info);
    const double share = ChGetInterpolatedValue(kept, float(j) + 1.0f);
    const float w = float(1.0 - share / 100.0);
    ASSERT_TRUE(info.outgoing && info.incoming && pictures.count(frames[j].No))
        << j << " " << (info.outgoing != nullptr) << (info.incoming != nullptr) << " " << frames[j].No;
    const uint8_t av = pictures[info.outgoing->No][0], bv = pictures[info.incoming->No][0];
    const int tb = int(float(bv) * w), ta = av - int(float(av) * w);
    EXPECT_EQ(pictures[frames[j].No][0], uint8_t(ta + tb)) << j;
  }

  // The second transition opens on its own curve, and leaving it unchanged keeps the first.
  goToTransition(2);
  openCurve();
  EXPECT_EQ(DissolveLength, 4);
  EXPECT_EQ(keyFrames(DissolveChannels), (std::vector<float>{0.0f, 5.0f}));
  DissolveEnd();
  goToTransition(1);
  openCurve();
  EXPECT_EQ(DissolveLength, 20);
  EXPECT_EQ(keyFrames(DissolveChannels), (std::vector<float>{0.0f, 15.0f, 21.0f}));
  DissolveEnd();
  EXPECT_EQ(keyFrames(static_cast<MoDissolve*>(working()->getTrx(1))->getCurve()),
            (std::vector<float>{0.0f, 15.0f, 21.0f}));
}

// Done whose render raises (a full store while the montage renders): the curve edit ends all
// the same, so that the desktop's dissolve Done makes its dissolve afterwards.
TEST_F(SoftEditDissolve, ADoneWhoseRenderFailsStillEndsTheCurveEdit) {
  static bool failRender;
  failRender = false;
  ModelNeighbours.DissolveRenderFrame = [](DissolveTypes type, ClipFrame* a, ClipFrame* b, float w1, float w2,
                                           ClipFrame* r) {
    if (failRender) Error(113);
    DissolveRenderFrame(type, a, b, w1, w2, r);
  };
  goToTransition(1);
  openCurve();
  DissolveRateNumeric.Value = 20;
  Dissolve_NC_Rate(3);
  PickItem = nullptr;
  failRender = true;
  int32_t raised = 0;
  try {
    DissolveEnd();
  } catch (const ErrorUnwind& e) {
    raised = e.number;
  }
  failRender = false;
  EXPECT_EQ(raised, 113);
  EXPECT_EQ(SoftEditTrxCurveEditing, 0);
  EXPECT_EQ(MenuGhostFunction, nullptr);
  EXPECT_STREQ(DissolveFileName, "");
}

// Done with a length the clips have no room for is refused with error 27 and changes nothing.
// In the soft edit shot A is 2..23 (22 frames) and shot B 0..23 (24) with the 4-frame dissolve
// after it, so transition 1 holds at most 20 frames, though the editor's field goes to 24. From
// the Editing menu the plan was checked for the quick length (3) only: out 0..7, in 2..9.
TEST_F(SoftEditDissolve, DoneWithALengthTheClipsHaveNoRoomForIsRefused) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  struct Case {
    const char* what;
    bool editing;
    int32_t length;
    const char* text;
  } cases[] = {
      {"soft edit, no room in shot A", false, 24, "EDITING : OUTGOING CLIP TOO SHORT."},
      {"soft edit, no room in shot B before the next dissolve", false, 21, "EDITING : INCOMING CLIP TOO SHORT."},
      {"Editing menu, edit curve", true, 9, "EDITING : OUTGOING CLIP TOO SHORT."},
  };
  static int32_t type = 1;
  static NumericRecord quick = {{3}, {1}, {10000}, 1.0f}, trail = {{1}, {1}, {10000}, 1.0f};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.editing) {
      EditingNeighbourHooks& e = EditingNeighbours;
      e.CrossFadeType = &type;
      e.QuickDissolveRateNumeric = &quick;
      e.CrossFadeTrail = &trail;
      e.DissolveEditCurve = &DissolveEditCurve;
      DissolveEditCurve = 1;
      DissolveSyntax = 0;
      softMove(painted('P', 10, 30), 3, -1);
      softMove(painted('Q', 10, 60), 3, -1);
      FrontReel = 3, FrontClip = 0, FrontFrame = 5, FrontClipPtr = Clip[3][0];
      BackReel = 3, BackClip = 1, BackFrame = 2, BackClipPtr = Clip[3][1];
      DestinationReel = 4, DestinationClip = -1;
      DissolveDestinationClip = -1;
      EditingDissolve();
      PushMenu(int16_t(MenuCurrent + 1));
      ASSERT_EQ(DissolveParams.Length, 3);
    } else {
      goToTransition(1);
      openCurve();
    }
    auto clipCounts = [] {
      return std::vector<int32_t>{Reel[0].ClipCount, Reel[3].ClipCount, Reel[4].ClipCount, Reel[SoftEditReel].ClipCount};
    };
    const std::vector<int32_t> clips = clipCounts();
    DissolveRateNumeric.Value = k.length;
    Dissolve_NC_Rate(3);
    ASSERT_EQ(ModuleFramesNumeric.Value, k.length);
    PickItem = nullptr;
    int32_t raised = 0;
    std::string text;
    try {
      DissolveEnd();
    } catch (const ErrorUnwind& e) {
      raised = e.number;
      text = e.what();
    }
    EXPECT_EQ(raised, 27);
    EXPECT_EQ(text, k.text);
    EXPECT_EQ(SoftEditTrxCurveEditing, 0);
    EXPECT_EQ(clipCounts(), clips);
    if (k.editing) {
      EditingNeighbours.DissolveEditCurve = nullptr;
      DissolveEditCurve = 0;
      continue;
    }
    // The montage keeps both transitions, and reads back whole.
    ASSERT_EQ(working()->getNbShots(), 3);
    EXPECT_EQ(working()->getTrxLength(1), 10);
    EXPECT_EQ(working()->getTrxLength(2), 4);
    PoDeviceMemory device(16, 64);
    {
      PoOutput out(device);
      out.put(working());
    }
    std::istringstream stream(std::string(device.data(), device.data() + device.size()));
    PoBase* got = nullptr;
    bool corrupt = true;
    {
      PoInput in(stream);
      in >> got;
      corrupt = in.corrupt();
    }
    EXPECT_FALSE(corrupt);
    auto* read = dynamic_cast<MoMontage*>(got);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getTrxLength(1), 10);
    EXPECT_EQ(read->getTrxLength(2), 4);
    got->unref();
  }
}

}  // namespace
