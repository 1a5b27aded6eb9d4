// Batch processing over a real frame store of 8 x 6 frames: port frames taken from clips by
// offset, fills for unfed ports, the pictures the kinds make, a node shared by two outputs,
// whole runs into result clips with their ranges, failures, interrupts and a full store, the
// frames given back when the module is left and what a preview reads after coming back,
// composite gains read from a file, Filter setups that fill only part of the group, a Keyer
// composite after the shared blending tables were freed elsewhere, and a colour correction
// through unfed back and matte ports.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "action/batch_block.h"
#include "action/batch_edit.h"
#include "base/library_path.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "ddr/ddr_process.h"
#include "effects/filter.h"
#include "imgproc/ip_filters.h"
#include "platform/bytes/bigendian.h"
#include "shell/tile.h"
#include "tests/action/batch_run_fixture.h"
#include "tests/effects/filter_setup_texts.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST_F(BatchRun, PortsTakeTheClipFrameAtTheirOffsetClamped) {
  ClipStruct* clip = Source("shot", 10, [](int32_t i) { return grey(uint8_t(i)); });
  CoNode* out = Op(BATCH_OUTPUT, "output1");
  CoNode* port = PortOf(out, BATCH_FRONT_CLIP);
  struct Case {
    int32_t offset, frame, index;
  };
  // An offset from a file may be anywhere in 32 bits: the index is still clamped.
  for (const Case& c : {Case{0, 1, 0}, {0, 10, 9}, {0, 15, 9}, {3, 1, 0}, {3, 5, 1}, {-2, 1, 2}, {INT32_MIN, 1, 9},
                        {INT32_MIN, 100, 9}, {INT32_MAX, 1, 0}}) {
    Read(port, "shot", c.offset);
    B(port)->state = BATCH_STATE_DIRTY;
    BatchGetClipFrame(B(port), port, c.frame);
    EXPECT_EQ(B(port)->frame, clip->Frame[c.index].No) << "offset " << c.offset << " frame " << c.frame;
    EXPECT_EQ(B(port)->state, BATCH_STATE_DONE);
  }
  // The identity found is kept: a clip renamed since, or picked without a name and so
  // recorded as "Untitled", is found by it when its name finds nothing.
  EXPECT_NE(B(port)->param.clip.clipId.host, 0u);
  for (const char* now : {"renamed", ""}) {
    SoftClipSetName(clip->SoftClip, now);
    Read(port, *now ? "shot" : "Untitled");
    B(port)->state = BATCH_STATE_DIRTY;
    BatchGetClipFrame(B(port), port, 2);
    EXPECT_EQ(B(port)->frame, clip->Frame[1].No) << "clip named '" << now << "'";
    EXPECT_EQ(B(port)->state, BATCH_STATE_DONE);
  }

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

// A result frame the clip cannot hold (its entry array at the int limit) goes back to the
// store: the free frames are as before the write.
TEST_F(BatchRun, AResultFrameWithNoEntryKeepsTheStoresFreeFrames) {
  ASSERT_EQ(BatchOutputClip(nullptr, 1, 0, 0, "kept"), 1);
  ClipRecord* clip = BatchModule.resultClip;
  ASSERT_NE(clip, nullptr);
  const int32_t frames = clip->Frames, allocated = clip->Allocated;
  clip->Frames = clip->Allocated = INT32_MAX;
  const int32_t free = getNbFreeFrames();
  std::vector<uint8_t> out(size_t(FramePageSize), 0);
  EXPECT_EQ(RaisedError([&] { BatchOutputClip(out.data(), 0, 0, 1, nullptr); }), 323);
  EXPECT_EQ(getNbFreeFrames(), free);
  clip->Frames = frames;
  clip->Allocated = allocated;
  BatchOutputClip(nullptr, 0, 1, 0, nullptr);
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
      {"a correction setup that cannot be read", [this] { MissingSetup(BATCH_CC); }, 673},
      {"a keyer setup that cannot be read", [this] { MissingSetup(BATCH_KEYER); }, 673},
      {"a filter setup that cannot be read", [this] { MissingSetup(BATCH_FILTER); }, 673},
      {"an Action setup that cannot be read", [this] { MissingSetup(BATCH_ACTION); }, 673},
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
  // The missing setup marks the node; a later run stops there at once.
  MissingSetup(BATCH_CC);
  EXPECT_EQ(RaisedError(BatchProcess), 673);
  CoNode* cc = CoNodeGetChild(PortOf(CoNodeGetChild(root, 0), BATCH_FRONT_CLIP), 0);
  EXPECT_EQ(B(cc)->state, BATCH_STATE_MISSING);
  EXPECT_EQ(RaisedError(BatchProcess), 673);
}

TEST_F(BatchRun, AnInterruptKeepsTheFramesRendered) {
  Source("shot", 20, [](int32_t i) { return grey(uint8_t(i)); });
  CoNode* out = Op(BATCH_OUTPUT, "out");
  Read(PortOf(out, BATCH_FRONT_CLIP), "shot");
  BatchModule.frames.Value = 20;
  // The first look discards an earlier press; the ninth is the one before frame 8.
  BatchPen::interruptAt = 9;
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

// The program's no-frame handler raises the store's error from inside the allocator, when the
// result clip's frame or a node's frame finds the store full: the run still ends the clip with
// the frames written, frees its list of outputs and gives the module back its frame count and
// field limit, which an output's own range had changed.
TEST_F(BatchRun, AFullStoreRaisingFromTheAllocatorEndsTheRunAsAFailedOneDoes) {
  Source("shot", 5, [](int32_t i) { return grey(uint8_t(i)); });
  static std::vector<std::string> ddr;
  DdrProcessWatch.Begin = [] { ddr.push_back("B"); };
  DdrProcessWatch.RecordFrame = [](void*, int32_t f) { ddr.push_back("R" + std::to_string(f)); };
  DdrProcessWatch.End = [](int32_t, int32_t n) { ddr.push_back("E" + std::to_string(n)); };
  struct Case {
    const char* what;
    bool nodeFrame;  // a second output whose operator finds no frame for its result
  };
  int n = 0;
  for (const Case& c : {Case{"the clip's frame", false}, Case{"a node's frame", true}}) {
    SCOPED_TRACE(c.what);
    const std::string first = "first" + std::to_string(++n), second = "second" + std::to_string(n);
    // The first output renders frames 1 to 5 of its own range; three free frames give its
    // result and two clip frames.
    CoNode* out = Op(BATCH_OUTPUT, first.c_str());
    Read(PortOf(out, BATCH_FRONT_CLIP), "shot");
    B(out)->param.output = {1, 1, c.nodeFrame ? 2 : 5};
    if (c.nodeFrame) {
      CoNode* mono = Op(BATCH_MONOCHROME, "mono1");
      Read(PortOf(mono, BATCH_FRONT_CLIP), "shot");
      B(OutputOf(mono, second.c_str()))->param.output = {1, 1, 5};
    }
    BatchModule.frame.Value = 1;
    BatchModule.frames.Value = 40;
    BatchModule.frame.Max = 40;
    ddr.clear();
    std::vector<int32_t> taken;
    while (getNbFreeFrames() > 3) taken.push_back(allocFreeFrame());
    instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
    EXPECT_EQ(RaisedError(BatchProcess), 113);
    instFrameRefMapNoFrameHandler(nullptr);
    ClipStruct* clip = Rendered(first.c_str());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames, 2);
    EXPECT_EQ(Rendered(second.c_str()), nullptr);
    EXPECT_EQ(ddr, (std::vector<std::string>{"B", "R0", "R1", "E2"})) << "the clip is ended";
    EXPECT_EQ(BatchModule.frames.Value, 40);
    EXPECT_EQ(BatchModule.frame.Max, 40);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the list of outputs is freed";
#endif
    for (int32_t t : taken) decFrameRef(t);
    expectReferencesMatchHolders();
    BatchReleaseNodeFrames();
    while (CoNodeGetNumChildren(root) > 0) {
      CoNode* child = CoNodeGetChild(root, 0);
      CoNodeDisposeBranch(&child, 0);
    }
  }
  DdrProcessWatch = DdrProcessWatchers{};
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
  ReelReDraw = 0;
  BatchEnd();
  EXPECT_EQ(ReelReDraw, 1);
  EXPECT_EQ(getNbFreeFrames(), free);
  for (CoNode* n : {neg, out, fed}) {
    EXPECT_EQ(B(n)->frame, -1);
    EXPECT_EQ(B(n)->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(B(n)->iconDirty, 1);
  }
  EXPECT_EQ(B(src)->frame, clip->Frame[0].No) << "a clip port keeps its clip's frame";
  EXPECT_EQ(getFrameRef(clip->Frame[0].No), 1);
}

// After leaving, no port that is still done may hold a frame that was given back, or a clip
// that went from the desktop meanwhile: the next preview looks each input up again.
TEST_F(BatchRun, PreviewAfterLeavingNeverReadsAReleasedFrame) {
  Source("shot", 2, [](int32_t) { return grey(100); });
  ClipStruct* gone = Source("gone", 2, [](int32_t) { return grey(60); });
  BatchAllocateNodeFrame();  // the frame taken on entering
  CoNode* neg = Op(BATCH_NEGATIVE, "neg1");
  Read(PortOf(neg, BATCH_FRONT_CLIP), "shot");
  CoNode* fed = OutputOf(neg, "fed");         // its input operator is deleted
  CoNode* reads = Op(BATCH_OUTPUT, "reads");  // its clip is removed while away
  Read(PortOf(reads, BATCH_FRONT_CLIP), "gone");
  for (CoNode* out : {fed, reads}) ASSERT_EQ(BatchProcessOne(out, 1), nullptr);
  BatchRebuildPortIcons(root);  // the schematic drawn after processing
  BatchSelectNode(neg, BATCH_SELECT_NODE);
  CoEditorDoDeleteSelected(BatchModule.editor, 1);  // the editor's own delete, past the Batch row
  BatchReleaseNodeFrames();                         // leaving
  MoClip* obj = gone->SoftClip;
  obj->ref();
  obj->removeFromDesktop();
  obj->unref();
  BatchAllocateNodeFrame();  // entering again
  for (CoNode* out : {reads, fed}) {
    SCOPED_TRACE(CoNodeGetName(out));
    BatchSelectNode(out, BATCH_SELECT_NODE);
    EXPECT_EQ(RaisedError(BatchPreview), 0);
    EXPECT_EQ(Look(Picture(BatchModule.result, BatchModule.result + bytes())), "0,0,0");
  }
  // The refresh after a preview found the clip gone: the next one reports it.
  BatchSelectNode(reads, BATCH_SELECT_NODE);
  EXPECT_EQ(RaisedError(BatchPreview), 672);
}

// QuickComposite gains from a file are held within their rows' range as typed ones are: a
// value past it is clamped, one that is no number leaves the node's own. Each composites as
// those values set directly do.
TEST_F(BatchRun, QuickCompositeGainsFromAFileAreKeptAndProcessWithinTheTables) {
  Source("front", 1, [](int32_t) { return grey(200); });
  Source("back", 1, [](int32_t) { return grey(50); });
  Source("matte", 1, [](int32_t) { return grey(128); });
  const char* blocks[] = {"Front 1e30\nBack 100\nEnd\n", "Front nan\nBack 100\nEnd\n",
                          "Front 100\nBack -1e30\nEnd\n", "Front -inf\nBack 30\nEnd\n"};
  for (const char* block : blocks) {
    SCOPED_TRACE(block);
    CoNode* qc = Op(BATCH_QUICK_COMPOSITE, "read");
    Read(PortOf(qc, BATCH_FRONT_CLIP), "front");
    Read(PortOf(qc, BATCH_BACK_CLIP), "back");
    Read(PortOf(qc, BATCH_MATTE_CLIP), "matte");
    FILE* f = fmemopen(const_cast<char*>(block), std::strlen(block), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(BatchQCompBNodeRead(B(qc), qc, f), 1);
    std::fclose(f);
    // The gains are kept as the file holds them; the composite's tables hold them to 16 bits.
    EXPECT_EQ(BatchProcessOne(qc, 1), nullptr);
    CoNodeDisposeBranch(&qc, 0);
  }
}

// Filter setups read from `directory` (extension "filter"), with the processors' scratch as in
// the program, for the length of one test.
struct FilterSetupsIn {
  explicit FilterSetupsIn(const std::string& directory) : scratch(size_t(FramePageSize), 0) {
    FrameG = scratch.data();
    std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", directory.c_str());
    std::snprintf(FilterExtension, sizeof FilterExtension, "filter");
  }
  ~FilterSetupsIn() {
    FrameG = keptScratch;
    std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", keptDirectory.c_str());
    std::snprintf(FilterExtension, sizeof FilterExtension, "%s", keptExtension.c_str());
  }
  uint8_t* keptScratch = FrameG;
  std::string keptDirectory = FilterDirectory, keptExtension = FilterExtension;
  std::vector<uint8_t> scratch;
};

// Every Filter node loads its setup into the one group Batch keeps for them. A setup that fills
// only part of it (a text file cut short or stopped inside a block, an old binary file with
// fewer records) renders with its own filters alone: nothing of the five-filter setup of the
// node processed just before it is left in the slots and keywords it does not reach.
TEST_F(BatchRun, AFilterSetupFillingPartOfTheGroupKeepsNothingOfThePreviousNode) {
  const FilterSetupsIn setups(dir.path);
  auto write = [](const char* name, const std::string& bytes) {
    char path[LibraryPathSize];
    LibraryMakePath(FilterDirectory, FilterExtension, name, path, LibraryPathSize);
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const FilterSetupTexts t;

  Source("shot", 1, [](int32_t) { return grey(200); });
  auto filterNode = [&](const char* name, const char* setup) {
    CoNode* f = Op(BATCH_FILTER, name);
    B(f)->setupNameSet = BatchSetupNameFile;
    std::snprintf(B(f)->setupName, BatchSetupNameSize, "%s", setup);
    Read(PortOf(f, BATCH_FRONT_CLIP), "shot");
    return f;
  };
  // Before each case: invert, invert, then halve three times.
  write("full", t.whole());
  CoNode* full = filterNode("filter1", "full");
  CoNode* part = filterNode("filter2", "part");
  const std::vector<FilterSetupTexts::Case> cases = t.partial();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("part", c.file);
    BatchMarkDirty(full);
    ASSERT_EQ(BatchProcessOne(full, 1), nullptr);
    ASSERT_EQ(Look(Result(full)), "25,25,25");
    BatchMarkDirty(part);
    ASSERT_EQ(BatchProcessOne(part, 1), nullptr);
    EXPECT_EQ(B(part)->state, BATCH_STATE_DONE);
    EXPECT_EQ(Look(Result(part)), c.expected);
  }
}

// A render shows no tile: with film frames, whatever tile mode a page left chosen for the
// display, a Filter node filters the whole frame (a tile's form writes only the part a tile
// shows and leaves the rest of the work buffer as the node before left it).
TEST_F(BatchRun, AFilterNodeFiltersTheWholeFrameInEveryTileMode) {
  const FilterSetupsIn setups(dir.path);
  struct Untiled {
    ~Untiled() { Tiles = 0, TileCurrent = 2; }
  } untiled;
  char path[LibraryPathSize];
  LibraryMakePath(FilterDirectory, FilterExtension, "full", path, LibraryPathSize);
  std::ofstream(path, std::ios::binary) << FilterSetupTexts().whole();  // 200 becomes 25
  Source("shot", 1, [](int32_t) { return grey(200); });
  CoNode* f = Op(BATCH_FILTER, "filter1");
  B(f)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(f)->setupName, BatchSetupNameSize, "full");
  Read(PortOf(f, BATCH_FRONT_CLIP), "shot");
  Tiles = 1;
  TilePanX = TilePanY = 0;
  for (int32_t tile : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(tile);
    TileCurrent = tile;
    std::memset(FrameD, 0xAA, size_t(FramePageSize));
    BatchMarkDirty(f);
    ASSERT_EQ(BatchProcessOne(f, 1), nullptr);
    EXPECT_EQ(Look(Result(f)), "25,25,25");
    EXPECT_EQ(TileCurrent, tile);  // the display's choice stays
  }
}

// The blending tables are shared: the desktop composite frees them when it ends, and a
// QuickComposite frees them and clears the module's flag. A Keyer composite after either
// allocates them again, composites as before, and leaves them held for the module's end.
TEST_F(BatchRun, AKeyerCompositeAfterTheTablesWereFreedElsewhereAllocatesThemAgain) {
  Source("front", 1, [](int32_t) { return grey(200); });
  Source("back", 1, [](int32_t) { return grey(50); });
  Source("matte", 1, [](int32_t) { return grey(128); });
  CoNode* k = Op(BATCH_KEYER, "key1");
  B(k)->param.typed.Type = 1;
  CoNode* qc = Op(BATCH_QUICK_COMPOSITE, "qcomp1");
  for (CoNode* op : {k, qc}) {
    Read(PortOf(op, BATCH_FRONT_CLIP), "front");
    Read(PortOf(op, BATCH_BACK_CLIP), "back");
    Read(PortOf(op, BATCH_MATTE_CLIP), "matte");
  }
  struct Case {
    const char* between;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the desktop composite",
       [] {
         IP_AllocBlendingTables();
         IP_FreeBlendingTables();
       }},
      {"a quick composite", [&] { EXPECT_EQ(BatchProcessOne(qc, 1), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    BatchMarkDirty(k);
    ASSERT_EQ(BatchProcessOne(k, 1), nullptr);
    EXPECT_EQ(Look(Result(k)), "50,50,50");
    c.run();
    BatchMarkDirty(k);
    ASSERT_EQ(BatchProcessOne(k, 1), nullptr);
    EXPECT_EQ(Look(Result(k)), "50,50,50");
    EXPECT_TRUE(AlphaF && AlphaB);
    EXPECT_EQ(BatchModule.blendingTables, 1);
  }
}

// A CC node renders on the inputs its colour editor is shown: an unfed back port gives black,
// an unfed matte port white, and only a port the node lacks gives no input at all. A cropped
// or matte-inverted correction shows the difference.
TEST_F(BatchRun, ACorrectionTakesTheFillsOfItsUnfedBackAndMattePorts) {
  struct Restore {
    void* scratch = IP_Buffer;
    std::string directory = ColourDirectory;
    ~Restore() {
      IP_Buffer = scratch;
      std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", directory.c_str());
    }
  } restore;
  std::vector<uint8_t> scratch(size_t(FramePageSize), 0);
  IP_Buffer = scratch.data();  // the 32 to 24 bit conversion's buffer, as in the program
  std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.path.c_str());
  const auto ramp = [](int32_t) {
    Picture p(bytes());
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37);
    return p;
  };
  Source("front", 1, ramp);
  Source("back", 1, [](int32_t) { return grey(7); });
  Source("matte", 1, [](int32_t) { return grey(255); });
  enum Port { Fed, Unfed, Absent };
  struct Case {
    const char* what;
    Port back, matte;
    int32_t invert, crop;
    const char* look;  // the result's look where it is one colour
  };
  const Case cases[] = {
      {"unfed matte, inverted: all back", Fed, Unfed, 1, 0, "7,7,7"},
      {"unfed back, cropped: black outside the crop", Unfed, Fed, 0, 1, nullptr},
      {"unfed back and matte, inverted and cropped", Unfed, Unfed, 1, 1, nullptr},
      {"no matte port, inverted: no matte to invert", Fed, Absent, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Correction* correction = CorrAllocate("cc");
    ASSERT_NE(correction, nullptr);
    CorrSetGainRGB(correction, 0, 1, 50.0f);
    CorrSetInvertMatte(correction, c.invert);
    if (c.crop) CorrSetCropping(correction, 1, 2, 6, 1, 5);
    char path[LibraryPathSize];
    LibraryMakePath(ColourDirectory, ColourExtension, "cc", path, LibraryPathSize);
    ASSERT_TRUE(ColourIndirectSaveSetup(path, correction));

    CoNode* cc = Op(BATCH_CC, "cc1");
    B(cc)->setupNameSet = BatchSetupNameFile;
    std::snprintf(B(cc)->setupName, BatchSetupNameSize, "cc");
    Read(PortOf(cc, BATCH_FRONT_CLIP), "front");
    if (c.back == Fed) Read(PortOf(cc, BATCH_BACK_CLIP), "back");
    if (c.matte == Fed) Read(PortOf(cc, BATCH_MATTE_CLIP), "matte");
    if (c.matte == Absent) {
      CoNode* matte = PortOf(cc, BATCH_MATTE_CLIP);
      CoNodeDisposeBranch(&matte, 0);
      ASSERT_EQ(PortOf(cc, BATCH_MATTE_CLIP), nullptr);
    }
    // A white matte left in the matte's buffer by an earlier node must not reach a node
    // without one.
    std::memset(BatchModule.work[2], 255, size_t(FrameByteSize));
    ASSERT_EQ(BatchProcessOne(cc, 1), nullptr);
    EXPECT_EQ(B(cc)->state, BATCH_STATE_DONE);
    const Picture node = Result(cc);

    auto page = [](const Picture& p) {
      Picture q = p;
      q.resize(size_t(FramePageSize));
      return q;
    };
    Picture front = page(ramp(0)), back = page(grey(c.back == Fed ? 7 : 0)), matte = page(grey(255));
    Picture expected(static_cast<size_t>(FramePageSize), 0);
    ASSERT_EQ(ColourIndirectProcessBuffer(correction, front.data(), back.data(),
                                          c.matte == Absent ? nullptr : matte.data(), expected.data(), 1),
              1);
    expected.resize(bytes());
    EXPECT_EQ(node, expected);
    if (c.look) {
      EXPECT_EQ(Look(node), c.look);
    }
    CorrDispose(&correction);
    CoNodeDisposeBranch(&cc, 0);
  }
}

TEST_F(BatchRun, NoiseIsSeededWithTheFrameNumber) {
  CoNode* noise = Op(BATCH_COLOURED, "col1");
  auto render = [&](int32_t type, int32_t frame) {
    B(noise)->param.coloured.Type = type;
    BatchMarkDirty(noise);
    EXPECT_EQ(BatchProcessOne(noise, frame), nullptr);
    return Result(noise);
  };
  const Picture grey3 = render(1, 3);
  EXPECT_EQ(render(1, 3), grey3);
  EXPECT_NE(render(1, 4), grey3);
  bool varies = false;
  for (size_t i = 0; i < grey3.size(); i += 3) {
    ASSERT_TRUE(grey3[i] == grey3[i + 1] && grey3[i] == grey3[i + 2]) << "pixel " << i / 3;
    varies = varies || grey3[i] != grey3[0];
  }
  EXPECT_TRUE(varies);
  const Picture colour = render(2, 3);
  bool coloured = false;
  for (size_t i = 0; i < colour.size(); i += 3) coloured = coloured || colour[i] != colour[i + 1];
  EXPECT_TRUE(coloured);
}

}  // namespace
