// Batch processing over a real frame store of 8 x 6 frames: port frames taken from clips by
// offset, fills for unfed ports, the pictures the kinds make, a node shared by two outputs,
// whole runs into result clips with their ranges, failures, interrupts and a full store, and
// the frames given back when the module is left.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "action/batch.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "shell/neighbours.h"
#include "tests/desktop/render_fixture.h"
#include "tests/support/offscreen.h"
#include "model/clip.h"
#include "model/libclip.h"

namespace {

// A pen that never presses; the interrupt comes at a chosen call.
class Pen : public PointerTablet {
 public:
  static inline int calls = 0, interruptAt = -1;
  const char* name() const override { return "pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *x = *y = *pressure = 0;
    return true;
  }
  bool interrupt() override { return ++calls == interruptAt; }
};

MoClip* FindOnReels(const c_PbUId* id, const char* name) {
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      c_PbUId own{};
      if (obj && id && id->host && SoftClipGetID(obj, &own) && std::memcmp(&own, id, sizeof own) == 0) return obj;
    }
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      if (obj && name && std::strcmp(SoftClipGetName(obj, 0), name) == 0) return obj;
    }
  return nullptr;
}

class BatchRun : public RenderFixture {
 protected:
  static void SetUpTestSuite() {
    OffscreenWindowOpen(640, 480, "batch");
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<Pen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    ErrorRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/error.res").c_str());
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
  }

  void SetUp() override {
    RenderFixture::SetUp();
    static bool started = false;
    if (!started) {
      BatchModuleInit();
      started = true;
    }
    extra.assign(size_t(6) * size_t(FramePageSize), 0);
    BatchModule.result = FrameA;
    BatchModule.viewer = FrameB;
    BatchModule.work[0] = FrameC;
    BatchModule.work[1] = FrameD;
    for (int i = 0; i < 6; ++i) BatchModule.work[2 + i] = extra.data() + size_t(i) * size_t(FramePageSize);
    BatchModule.frame.Value = 1;
    BatchModule.frames.Value = 100;
    ShellNeighbours.clipMgtFindClip = FindOnReels;
    Pen::calls = 0;
    Pen::interruptAt = -1;
    db = CoEditorGetDatabase(BatchModule.editor);
    root = BatchRoot();
    DestinationReel = 1;
  }
  void TearDown() override {
    BatchReleaseNodeFrames();
    while (CoNodeGetNumChildren(root) > 0) {
      CoNode* child = CoNodeGetChild(root, 0);
      CoNodeDisposeBranch(&child, 0);
    }
    CoSelectionDeselectAll(db);
    ShellNeighbours.clipMgtFindClip = nullptr;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        MoClip* obj = Clip[r][Reel[r].ClipCount - 1]->SoftClip;
        obj->ref();
        obj->removeFromDesktop();
        obj->unref();
      }
    RenderFixture::TearDown();
  }

  // A node of the kind, reset, under the parent (new nodes hang under the root).
  CoNode* Node(int32_t code, const char* name, CoNode* parent = nullptr) {
    const BatchKind* kind = BatchGetKind(code);
    CoNode* node = BatchNodeAllocate(db, code, name, kind->read, kind->write, kind->fromUI, kind->toUI,
                                     kind->reset, kind->process);
    if (parent) {
      EXPECT_EQ(CoNodeAddChild(parent, node), 1);
    }
    if (kind->reset) kind->reset(B(node), node);
    return node;
  }
  // An operator with its kind's ports.
  CoNode* Op(int32_t code, const char* name, CoNode* parent = nullptr) {
    CoNode* op = Node(code, name, parent);
    const BatchKind* kind = BatchGetKind(code);
    for (int32_t i = 0; i < kind->portCount; ++i) Node(kind->ports[i].kind, kind->ports[i].name, op);
    return op;
  }
  static CoNode* PortOf(CoNode* op, int32_t kind) {
    CoNode* port = nullptr;
    BatchFindChildOfKind(op, kind, &port, nullptr);
    return port;
  }
  // The port reads the clip.
  static void Read(CoNode* port, const char* clipName, int32_t offset = 0) {
    BNodeClip& c = B(port)->param.clip;
    std::snprintf(c.clipName, sizeof c.clipName, "%s", clipName);
    c.clipOffset = offset;
    c.clipSet = 1;
  }
  // The operator feeds the port.
  static void Feed(CoNode* port, CoNode* op) { ASSERT_EQ(CoNodeAddChild(port, op), 1); }
  // An Output whose front the operator feeds.
  CoNode* OutputOf(CoNode* op, const char* name) {
    CoNode* out = Op(BATCH_OUTPUT, name);
    Feed(PortOf(out, BATCH_FRONT_CLIP), op);
    return out;
  }
  // A named clip object of n frames on reel 0, frame i holding picture(i).
  static ClipStruct* Source(const char* name, int32_t n, const std::function<Picture(int32_t)>& picture) {
    ClipStruct* rec = SoftAllocateClip(SoftVSourceCreate(), 0, n, -1);
    SoftClipSetName(rec->SoftClip, name);
    for (int32_t i = 0; i < n; ++i) {
      rec->Frame[i].No = allocFreeFrame();
      Picture p = picture(i);
      p.resize(size_t(FramePageSize));
      WriteFrame(rec->Frame[i].No, p.data());
    }
    return rec;
  }
  static Picture Result(CoNode* node) {
    EXPECT_GE(B(node)->frame, 0);
    return B(node)->frame >= 0 ? read(B(node)->frame) : Picture{};
  }
  static BNode* B(const CoNode* node) { return BatchGetBNode(node); }
  // "b,g,r" of a picture whose pixels are all alike, else "mixed".
  static std::string Look(const Picture& p) {
    if (p.size() < 3) return "none";
    for (size_t i = 3; i < p.size(); ++i)
      if (p[i] != p[i % 3]) return "mixed";
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  }
  // The result clip named after an Output, on the destination reel.
  static ClipStruct* Rendered(const char* name) {
    for (int16_t c = 0; c < Reel[DestinationReel].ClipCount; ++c) {
      ClipStruct* clip = Clip[DestinationReel][c];
      if (clip->SoftClip && std::strcmp(SoftClipGetName(clip->SoftClip, 0), name) == 0) return clip;
    }
    return nullptr;
  }

  std::vector<uint8_t> extra;
  CoDatabase* db = nullptr;
  CoNode* root = nullptr;
};

TEST_F(BatchRun, PortsTakeTheClipFrameAtTheirOffsetClamped) {
  ClipStruct* clip = Source("shot", 10, [](int32_t i) { return grey(uint8_t(i)); });
  CoNode* out = Op(BATCH_OUTPUT, "output1");
  CoNode* port = PortOf(out, BATCH_FRONT_CLIP);
  struct Case {
    int32_t offset, frame, index;
  };
  for (const Case& c : {Case{0, 1, 0}, {0, 10, 9}, {0, 15, 9}, {3, 1, 0}, {3, 5, 1}, {-2, 1, 2}}) {
    Read(port, "shot", c.offset);
    B(port)->state = BATCH_STATE_DIRTY;
    BatchGetClipFrame(B(port), port, c.frame);
    EXPECT_EQ(B(port)->frame, clip->Frame[c.index].No) << "offset " << c.offset << " frame " << c.frame;
    EXPECT_EQ(B(port)->state, BATCH_STATE_DONE);
  }
  // The identity found is kept, so a renamed clip is still found.
  EXPECT_NE(B(port)->param.clip.clipId.host, 0u);

  Read(port, "elsewhere");
  B(port)->param.clip.clipId = {};
  BatchGetClipFrame(B(port), port, 1);
  EXPECT_EQ(B(port)->frame, -1);
  EXPECT_EQ(B(port)->state, BATCH_STATE_MISSING);

  B(port)->param.clip.clipSet = 0;
  B(port)->state = BATCH_STATE_DIRTY;
  BatchGetClipFrame(B(port), port, 1);
  EXPECT_EQ(B(port)->frame, -1);
  EXPECT_EQ(B(port)->state, BATCH_STATE_DIRTY);
}

TEST_F(BatchRun, UnfedPortsGiveBlackAndAMatteGivesWhite) {
  CoNode* qc = Op(BATCH_QUICK_COMPOSITE, "qcomp1");
  struct Case {
    int32_t kind;
    uint8_t fill;
  };
  for (const Case& c : {Case{BATCH_FRONT_CLIP, 0}, {BATCH_BACK_CLIP, 0}, {BATCH_MATTE_CLIP, 255}}) {
    std::memset(FrameC, 7, size_t(FrameByteSize));
    EXPECT_EQ(BatchLoadNodeFrame(PortOf(qc, c.kind), FrameC), 0) << c.kind;
    EXPECT_EQ(Picture(FrameC, FrameC + bytes()), Picture(bytes(), c.fill)) << c.kind;
  }
  std::memset(FrameC, 7, size_t(FrameByteSize));
  EXPECT_EQ(BatchLoadNodeFrame(qc, FrameC), 0);
  EXPECT_EQ(FrameC[0], 0) << "an operator without a result is black";
}

TEST_F(BatchRun, KindsMakeTheirPictures) {
  Source("front", 1, [](int32_t) { return grey(200); });
  Source("back", 1, [](int32_t) { return grey(50); });
  struct Case {
    const char* what;
    int32_t kind, type;
    Picture expected;
  };
  const Case cases[] = {
      {"output copies", BATCH_OUTPUT, 0, grey(200)},
      {"negative", BATCH_NEGATIVE, 0, grey(55)},
      {"add", BATCH_LOGIC_OP, 0, grey(250)},
      {"subtract", BATCH_LOGIC_OP, 1, grey(150)},
      {"maximum", BATCH_LOGIC_OP, 3, grey(200)},
      {"minimum", BATCH_LOGIC_OP, 4, grey(50)},
      {"coloured red", BATCH_COLOURED, 0, flat(0, 0, 255)},
      {"quick composite through an unfed matte", BATCH_QUICK_COMPOSITE, 0, grey(200)},
      {"filter without setup passes the front", BATCH_FILTER, 0, grey(200)},
  };
  for (const Case& c : cases) {
    CoNode* op = Op(c.kind, "op");
    if (c.kind == BATCH_LOGIC_OP) B(op)->param.typed.Type = c.type;
    if (c.kind == BATCH_COLOURED) B(op)->param.coloured.colour = 0x0000FF;
    if (CoNode* f = PortOf(op, BATCH_FRONT_CLIP)) Read(f, "front");
    if (CoNode* b = PortOf(op, BATCH_BACK_CLIP)) Read(b, "back");
    EXPECT_EQ(BatchProcessOne(op, 1), nullptr) << c.what;
    EXPECT_EQ(B(op)->state, BATCH_STATE_DONE) << c.what;
    EXPECT_EQ(Look(Result(op)), Look(c.expected)) << c.what;
  }
}

TEST_F(BatchRun, ASharedNodeIsProcessedOncePerFrame) {
  Source("shot", 4, [](int32_t i) { return grey(uint8_t(10 * i)); });
  CoNode* mono = Op(BATCH_NEGATIVE, "neg1");
  Read(PortOf(mono, BATCH_FRONT_CLIP), "shot");
  static int runs;
  runs = 0;
  B(mono)->process = [](BNode* b, CoNode* n, int32_t f) {
    ++runs;
    return BatchNegativeProcess(b, n, f);
  };
  CoNode* a = OutputOf(mono, "outA");
  CoNode* b = OutputOf(mono, "outB");
  EXPECT_EQ(BatchProcessOne(a, 2), nullptr);
  EXPECT_EQ(BatchProcessOne(b, 2), nullptr);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Look(Result(a)), Look(Result(b)));
  EXPECT_EQ(Look(Result(a)), "245,245,245");

  // A whole run renders each output into a clip of its own, the shared node once a frame.
  runs = 0;
  BatchModule.frames.Value = 3;
  BatchProcess();
  EXPECT_EQ(runs, 6);
  for (const char* name : {"outA", "outB"}) {
    ClipStruct* clip = Rendered(name);
    ASSERT_NE(clip, nullptr) << name;
    ASSERT_EQ(clip->Frames, 3);
    EXPECT_NE(clip, Rendered(name[3] == 'A' ? "outB" : "outA"));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Look(read(clip->Frame[i].No)), Look(grey(uint8_t(255 - 10 * i)))) << name << " " << i;
  }
  EXPECT_EQ(BatchModule.frame.Value, 3) << "the last frame rendered";
  EXPECT_EQ(BatchModule.frames.Value, 3);
  expectReferencesMatchHolders();
}

TEST_F(BatchRun, OutputRangesGiveTheirFrameCounts) {
  Source("shot", 10, [](int32_t i) { return grey(uint8_t(i)); });
  struct Case {
    int32_t local, start, end, current, count, frames, firstIndex;
  };
  int32_t n = 0;
  for (const Case& c : {Case{1, 0, 0, 5, 100, 1, 0}, {1, 3, 7, 1, 100, 5, 2}, {1, 9, 4, 1, 100, 1, 3},
                        {0, 50, 60, 2, 5, 4, 1}}) {
    const std::string name = "out" + std::to_string(++n);
    CoNode* out = Op(BATCH_OUTPUT, name.c_str());
    Read(PortOf(out, BATCH_FRONT_CLIP), "shot");
    B(out)->param.output = {c.local, c.start, c.end};
    BatchModule.frame.Value = c.current;
    BatchModule.frames.Value = c.count;
    BatchProcess();
    ClipStruct* clip = Rendered(name.c_str());
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(clip->Frames, c.frames) << c.start << ".." << c.end;
    EXPECT_EQ(read(clip->Frame[0].No), grey(uint8_t(c.firstIndex))) << c.start << ".." << c.end;
    EXPECT_EQ(BatchModule.frames.Value, c.count) << "the frame count comes back";
    CoNodeDisposeBranch(&out, 0);
  }
}

TEST_F(BatchRun, FailuresStopTheRunWithTheirError) {
  Source("shot", 3, [](int32_t) { return grey(1); });
  EXPECT_EQ(RaisedError(BatchProcess), 671) << "no Output node";
  EXPECT_EQ(RaisedError(BatchPreview), 670) << "no current node";

  struct Case {
    const char* what;
    std::function<void()> build;
    int32_t error;
  };
  const Case cases[] = {
      {"a port whose clip went missing",
       [this] {
         CoNode* out = Op(BATCH_OUTPUT, "out");
         Read(PortOf(out, BATCH_FRONT_CLIP), "gone");
         BatchRefreshClipFrames(root, 1, 1);
       },
       672},
      {"an operator whose setup is missing",
       [this] {
         CoNode* cc = Op(BATCH_CC, "cc1");
         B(cc)->state = BATCH_STATE_MISSING;
         OutputOf(cc, "out");
       },
       673},
      {"a required input missing",
       [this] { Node(BATCH_OUTPUT, "bare"); },
       674},
      {"an Action node that cannot render",
       [this] {
         CoNode* action = Op(BATCH_ACTION, "action1");
         Read(PortOf(action, BATCH_BACK_CLIP), "shot");
         OutputOf(action, "out");
       },
       674},
  };
  for (const Case& c : cases) {
    c.build();
    const int16_t before = Reel[DestinationReel].ClipCount;
    EXPECT_EQ(RaisedError(BatchProcess), c.error) << c.what;
    EXPECT_EQ(Reel[DestinationReel].ClipCount, before) << c.what << ": no clip";
    while (CoNodeGetNumChildren(root) > 0) {
      CoNode* child = CoNodeGetChild(root, 0);
      CoNodeDisposeBranch(&child, 0);
    }
  }
  EXPECT_NE(std::string(ERROR_Buffer).find("action1"), std::string::npos);
}

TEST_F(BatchRun, AnInterruptKeepsTheFramesRendered) {
  Source("shot", 20, [](int32_t i) { return grey(uint8_t(i)); });
  CoNode* out = Op(BATCH_OUTPUT, "out");
  Read(PortOf(out, BATCH_FRONT_CLIP), "shot");
  BatchModule.frames.Value = 20;
  // The first look discards an earlier press; the ninth is the one before frame 8.
  Pen::interruptAt = 9;
  EXPECT_EQ(RaisedError(BatchProcess), 0);
  ClipStruct* clip = Rendered("out");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Frames, 7);
  EXPECT_EQ(BatchModule.frame.Value, 7);
  expectReferencesMatchHolders();
}

TEST_F(BatchRun, AFullStoreStopsTheClipWithoutFrameMinusOne) {
  Source("shot", 5, [](int32_t i) { return grey(uint8_t(i)); });
  CoNode* out = Op(BATCH_OUTPUT, "out");
  Read(PortOf(out, BATCH_FRONT_CLIP), "shot");
  BatchModule.frames.Value = 5;
  std::vector<int32_t> taken;
  // One frame for the Output's result and two for the clip.
  while (getNbFreeFrames() > 3) taken.push_back(allocFreeFrame());
  EXPECT_EQ(RaisedError(BatchProcess), 113);
  ClipStruct* clip = Rendered("out");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Frames, 2);
  for (int32_t i = 0; i < clip->Frames; ++i) EXPECT_GE(clip->Frame[i].No, 0);
  for (int32_t t : taken) decFrameRef(t);
  expectReferencesMatchHolders();
}

TEST_F(BatchRun, AnActionRenderWritesItsPictureOnlyWhenItRan) {
  Source("shot", 2, [](int32_t) { return grey(9); });
  CoNode* action = Op(BATCH_ACTION, "action1");
  Read(PortOf(action, BATCH_BACK_CLIP), "shot");
  static int32_t answer;
  static int32_t calls;
  calls = 0;
  // As Action would: a render takes the setup over and frees it; a refusal leaves it.
  BatchActionIndirect.processBuffer = [](ActionTotalSetup* setup, uint8_t* destination, uint8_t* back, void*,
                                         int32_t) -> int32_t {
    ++calls;
    if (!answer) return 0;
    for (size_t i = 0; i < size_t(FramePixelSize) * 3; ++i) destination[i] = uint8_t(back[i] + 1);
    ActionTotalSetupDispose(&setup);
    return 1;
  };
  answer = 1;
  EXPECT_EQ(BatchProcessOne(action, 1), nullptr);
  EXPECT_EQ(Result(action), grey(10));
  EXPECT_EQ(BatchModule.actionSetup[1], nullptr) << "the setup went to Action";

  answer = 0;
  BatchMarkDirty(action);
  std::memset(FrameA, 77, size_t(FrameByteSize));
  EXPECT_EQ(BatchProcessOne(action, 2), action);
  EXPECT_EQ(Result(action), grey(10)) << "a refused render writes nothing";
  EXPECT_EQ(BatchModule.actionSetup[1], nullptr) << "the refused setup is freed";
  EXPECT_EQ(calls, 2);
  BatchActionIndirect = {};
}

TEST_F(BatchRun, LeavingGivesEveryResultFrameBack) {
  ClipStruct* clip = Source("shot", 2, [](int32_t) { return grey(3); });
  CoNode* neg = Op(BATCH_NEGATIVE, "neg1");
  CoNode* src = PortOf(neg, BATCH_FRONT_CLIP);
  Read(src, "shot");
  CoNode* out = OutputOf(neg, "out");
  CoNode* fed = PortOf(out, BATCH_FRONT_CLIP);
  const int32_t free = getNbFreeFrames();
  ASSERT_EQ(BatchProcessOne(out, 1), nullptr);
  const int32_t negFrame = B(neg)->frame;
  EXPECT_EQ(B(fed)->frame, negFrame) << "the port passes the result on";
  EXPECT_EQ(getNbFreeFrames(), free - 2);
  BatchEnd();
  EXPECT_EQ(getNbFreeFrames(), free);
  for (CoNode* n : {neg, out, fed}) {
    EXPECT_EQ(B(n)->frame, -1);
    EXPECT_EQ(B(n)->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(B(n)->iconDirty, 1);
  }
  EXPECT_EQ(B(src)->frame, clip->Frame[0].No) << "a clip port keeps its clip's frame";
  EXPECT_EQ(getFrameRef(clip->Frame[0].No), 1);
}

}  // namespace
