// The Batch module started once on an off-screen window over a real frame store of 8 x 6
// frames: the module's buffers, a pen whose interrupt comes at a chosen call, clip objects on
// the desktop found by identity or name, and graphs built in the module's own database.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "action/batch.h"
#include "model/clip.h"
#include "model/libclip.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coSelection.h"
#include "shell/neighbours.h"
#include "tests/desktop/render_fixture.h"
#include "tests/support/offscreen.h"


// A pen that never presses; the interrupt comes at a chosen call.
class BatchPen : public PointerTablet {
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

// The desktop's clip look-up: by name when one is given, else by identity.
inline MoClip* FindOnReels(const c_PbUId* id, const char* name) {
  const bool named = name && *name;
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      c_PbUId own{};
      if (!obj) continue;
      if (named ? std::strcmp(SoftClipGetName(obj, 0), name) == 0
                : id && id->host && SoftClipGetID(obj, &own) && std::memcmp(&own, id, sizeof own) == 0)
        return obj;
    }
  return nullptr;
}

class BatchRun : public RenderFixture {
 protected:
  static void SetUpTestSuite() {
    OffscreenWindowOpen(640, 480, "batch");
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<BatchPen>(); };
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
      BatchInit();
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
    BatchPen::calls = 0;
    BatchPen::interruptAt = -1;
    // Action is not started here: its interface, installed when an earlier fixture of the
    // program started it, is left out unless a test puts in its own.
    BatchActionIndirect = {};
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

  // An operator of the kind naming a setup file that is not there, its inputs fed from the
  // clip "shot", under an Output.
  void MissingSetup(int32_t kind) {
    CoNode* op = Op(kind, "named1");
    B(op)->setupNameSet = BatchSetupNameFile;
    std::snprintf(B(op)->setupName, BatchSetupNameSize, "absent");
    for (int32_t port : {BATCH_FRONT_CLIP, BATCH_BACK_CLIP, BATCH_MATTE_CLIP})
      if (CoNode* p = PortOf(op, port)) Read(p, "shot");
    OutputOf(op, "out");
  }

  std::vector<uint8_t> extra;
  CoDatabase* db = nullptr;
  CoNode* root = nullptr;
};

