/*
 * Checks how a pixel count is shared among a pool of workers, how a fork hands over its arguments,
 * how the crop box is walked line by line, which processor gets which role, and how named
 * processes are stopped and continued. The fork tests follow one order: setGeometry fixes the
 * frame, Workers builds the pool and its tables for that frame, then a fork runs a small worker
 * function and the test compares what it recorded. Workers are plain function pointers, so results
 * travel through namespace-level variables or a pointer argument. The tables, box and roles are
 * process-wide, so a test's settings reach the next one unless they are reset.
 */
#include "imgproc/mp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "base/error.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/support/affinity.h"

namespace {

std::vector<int32_t> offsets(std::initializer_list<int32_t> v) { return v; }

// Forking with this leaves just the side effect of a fork that the split tests look at: which
// table the fork selects and fills.
void NoWork() {}

TEST(MpSplit, TablesShareThePixelsEquallyWithTheRestOnTheLastWorker) {
  setGeometry(720, 576);
  Workers pool(7);
  // 414720 / 7 is 59245 with 5 left over, so six workers get 59245 pixels and the last 59250,
  // starting at 6 x 59245 = 355470.
  EXPECT_EQ(MpFullOffsets, offsets({0, 59245, 118490, 177735, 236980, 296225, 355470}));
  EXPECT_EQ(MpFullPixels, offsets({59245, 59245, 59245, 59245, 59245, 59245, 59250}));
  EXPECT_EQ(MpQuarterOffsets, offsets({0, 14811, 29622, 44433, 59244, 74055, 88866}));
  EXPECT_EQ(MpQuarterPixels, offsets({14811, 14811, 14811, 14811, 14811, 14811, 14814}));

  // The table is chosen by the pixel count alone. The full count comes back at the end to show
  // that the variable forks in between did not disturb the choice.
  struct Case {
    int32_t pixels;
    const std::vector<int32_t>* table;
  } cases[] = {{414720, &MpFullOffsets}, {103680, &MpQuarterOffsets}, {100, &MpVariableOffsets},
               {0, &MpVariableOffsets}, {414720, &MpFullOffsets}};
  for (const auto& c : cases) {
    MpFork(NoWork, c.pixels, 0);
    EXPECT_EQ(MpOffsets, c.table) << c.pixels;
  }
  // A count of zero is legal: the pool still forks, and the workers all get an empty share at
  // offset 0.
  MpFork(NoWork, 0, 0);
  EXPECT_EQ(MpVariableOffsets, std::vector<int32_t>(7, 0));
  EXPECT_EQ(MpVariablePixels, std::vector<int32_t>(7, 0));
  MpFork(NoWork, 100, 0);
  // 100 / 7 is 14, and the last worker takes 100 - 6 x 14 = 16.
  EXPECT_EQ(MpVariablePixels, offsets({14, 14, 14, 14, 14, 14, 16}));
  EXPECT_EQ(MpVariablePrevious, 100);
}

TEST(MpSplit, FullTablesFollowTheGeometryTheyWereBuiltFor) {
  setGeometry(720, 576);
  Workers pool(3);
  setGeometry(2048, 1556);  // another partition: the old full count is now only a count
  // The tables were built by the pool for 720 x 576 and setGeometry does not rebuild them, so
  // 414720 still selects the full table although the frame is now larger.
  MpFork(NoWork, 414720, 0);
  EXPECT_EQ(MpOffsets, &MpFullOffsets);
  MpFork(NoWork, FramePixelSize, 0);
  EXPECT_EQ(MpOffsets, &MpVariableOffsets);
  // The new frame has 2048 x 1556 = 3186688 pixels, which no fixed table matches; a third is
  // 1062229 and the last worker takes the one left over.
  EXPECT_EQ(MpVariablePixels, offsets({1062229, 1062229, 1062230}));
}

// Arguments arrive in the order given; each worker stores its share in its own slot.
struct Received {
  std::vector<std::vector<int32_t>> args;  // per worker
  std::vector<int32_t> offset, count;
};
// The pointer counts as an argument too, so with the five integers this worker is forked with a
// count of 6. The vectors must have one element per worker before the fork: workers write side by
// side without a lock, which holds because each touches its own index and nothing resizes.
void SixFork(Received* r, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  size_t id = size_t(m_get_myid());
  r->args[id] = {a, b, c, d, e};
  MpForkInfo(&r->offset[id], &r->count[id]);
}

TEST(MpFork, ArgumentsReachEveryWorkerInOrder) {
  setGeometry(64, 64);
  for (int n : workerCounts()) {
    Workers pool(n);
    Received r;
    r.args.resize(size_t(n));
    // No share has an offset or count of -1, so a worker that never ran shows up in the
    // comparison.
    r.offset.assign(size_t(n), -1);
    r.count.assign(size_t(n), -1);
    MpForkVar(SixFork, 1000, 6, &r, 1, -2, 3, 40000, -5);
    EXPECT_EQ(r.args, std::vector<std::vector<int32_t>>(size_t(n), {1, -2, 3, 40000, -5}));
    // MpOffsets and MpPixels still point at the tables of the latest fork, so they can be compared
    // after it has returned.
    EXPECT_EQ(r.offset, *MpOffsets);
    EXPECT_EQ(r.count, *MpPixels);
  }
}

// The split asked for before a fork is the one its workers are given: a count of its own, the
// full frame's count, the quarter's, and fewer than the workers.
TEST(MpFork, TheSplitAskedBeforeAForkIsTheOneItsWorkersGet) {
  setGeometry(64, 64);
  for (int n : workerCounts()) {
    Workers pool(n);
    for (int32_t pixels : {1000, 64 * 64, 32 * 32, 2}) {
      // Taken as a copy, so that a table refilled by the fork cannot change the answer being
      // compared. With 2 pixels and 3 workers the shares are 0, 0 and 2, and all offsets are 0.
      const std::vector<int32_t> asked = MpForkOffsets(pixels);
      Received r;
      r.args.resize(size_t(n));
      r.offset.assign(size_t(n), -1);
      r.count.assign(size_t(n), -1);
      MpForkVar(SixFork, pixels, 6, &r, 0, 0, 0, 0, 0);
      EXPECT_EQ(asked, r.offset) << n << " workers, " << pixels << " pixels";
      EXPECT_EQ(asked.size(), size_t(n));
    }
  }
}

// A worker as a C caller declares it: word-sized arguments.
std::vector<std::vector<intptr_t>> WordsSeen;
// Has no pointer argument to report through, hence the global, which the test sizes to the pool
// before the fork.
void WordFork(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  WordsSeen[size_t(m_get_myid())] = {a, b, c, d};
}

TEST(MpFork, WordArgumentsReachAWorkerOfWords) {
  setGeometry(64, 64);
  for (int n : {1, 3}) {
    Workers pool(n);
    WordsSeen.assign(size_t(n), {});
    int local = 0;
    // Chosen to show a word cut to 32 bits: 1 << 40 would arrive as 0, and an address could lose
    // its upper half. The -1 checks that the sign survives.
    intptr_t words[4] = {7, -1, reinterpret_cast<intptr_t>(&local), intptr_t(1) << 40};
    MpForkVarWords(reinterpret_cast<void (*)()>(WordFork), 1000, 4, words);
    EXPECT_EQ(WordsSeen, std::vector<std::vector<intptr_t>>(size_t(n), {words[0], words[1], words[2], words[3]}));
    try {
      // The array holds four words, so the count has to be refused before any word is fetched.
      MpForkVarWords(reinterpret_cast<void (*)()>(WordFork), 1000, 7, words);
      ADD_FAILURE() << "seven words accepted";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, 307);
    }
  }
}

// Atomic because several workers may count at once. Both workers below share it, as the test asks
// whether anything ran and not which one.
std::atomic<int> SevenRuns{0};
void SevenFork(int, int, int, int, int, int, int) { SevenRuns++; }
void OneFork(int) { SevenRuns++; }

TEST(MpFork, MoreThanSixArgumentsIsError307AndRunsNothing) {
  setGeometry(64, 64);
  Workers pool(3);
  struct Case {
    const char* name;
    // Wrapped in a function because the calls differ in worker type and number of arguments.
    std::function<void()> call;
  } cases[] = {
      {"seven", [] { MpForkVar(SevenFork, 100, 7, 1, 2, 3, 4, 5, 6, 7); }},
      {"negative", [] { MpForkVar(OneFork, 100, -1, 1); }},
      {"count differs from arguments", [] { MpForkVar(OneFork, 100, 2, 1); }},
  };
  for (const auto& c : cases) {
    SevenRuns = 0;
    try {
      c.call();
      // ADD_FAILURE records the failure and goes on, so the run counter and the remaining cases
      // are still checked.
      ADD_FAILURE() << c.name << ": returned";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, 307) << c.name;
    }
    EXPECT_EQ(SevenRuns.load(), 0) << c.name;
  }
}

std::vector<int32_t> Handed;
// push_back on the shared vector takes no lock, so this worker is fit for a pool of one and no
// more.
void CounterFork() {
  for (int i = 0; i < 3; ++i) Handed.push_back(MpForkNext());
}

TEST(MpFork, OneProcessorCallsTheWorkerDirectlyAndRestartsTheCounter) {
  setGeometry(64, 64);
  Workers pool(1);
  Handed.clear();
  MpFork(CounterFork, 100, 0);
  MpFork(CounterFork, 100, 0);
  // The counter starts again at 0 with the second fork; without the restart the list would end in
  // 3, 4, 5.
  EXPECT_EQ(Handed, offsets({0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(MpParked, 0);
}

TEST(MpFork, TablesAreSizedForMoreThanThirtyTwoWorkers) {
  setGeometry(720, 576);
  Workers pool(40);
  EXPECT_EQ(MpFullOffsets.size(), 40u);
  // The last worker's share written as quotient plus remainder; here 40 divides 414720 exactly,
  // giving 10368 + 0.
  EXPECT_EQ(MpFullPixels[39], 414720 / 40 + 414720 % 40);
  std::vector<uint8_t> seen(static_cast<size_t>(FrameHeight));
  // A lambda converts to a function pointer only when it captures nothing. A static can be used
  // without a capture, a local such as seen cannot.
  static std::vector<uint8_t>* rows;
  rows = &seen;
  MpFork([] {
    while (MpSpanNext()) (*rows)[size_t(MpSpanGetY())]++;
  }, FramePixelSize, 0);
  // Counting the ones catches both errors: a skipped row stays 0 and a row handed out twice
  // becomes 2.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), FrameHeight);
}

TEST(MpSpan, CropBoxIsOrderedAndClippedToTheFrame) {
  setGeometry(720, 576);
  // Puts the box state back to its start, since it outlives the test that set it.
  MpSpanInit();
  struct Case {
    int32_t x1, y1, x2, y2;
    int32_t cx1, cy1, cx2, cy2, width, height, visible;
  } cases[] = {
      {10, 10, 5, 5, 5, 5, 10, 10, 5, 5, 1},
      {-5, -5, 10, 10, 0, 0, 10, 10, 10, 10, 1},
      {0, 0, 20000, 20000, 0, 0, 720, 576, 720, 576, 1},
      {700, 500, 800, 600, 700, 500, 720, 576, 20, 76, 1},
  };
  // The second corner is exclusive, so a width is plain x2 - x1: 700 to 800 is clipped to 720 and
  // leaves 20 columns, 500 to 600 is clipped to 576 and leaves 76 rows.
  for (const auto& c : cases) {
    MpSpanSetCrop(c.x1, c.y1, c.x2, c.y2);
    int32_t x1, y1, x2, y2;
    MpSpanGetCrop(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2, MpCropWidth, MpCropHeight, MpCropVisible}),
              (std::vector<int32_t>{c.cx1, c.cy1, c.cx2, c.cy2, c.width, c.height, c.visible}))
        << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
  // Outside the frame: nothing to walk; the stored corners stay.
  MpSpanSetCrop(720, 0, 800, 10);
  // Column 720 is the first one beyond the frame, so the box has no width and no line is visible.
  EXPECT_EQ(MpCropWidth, 0);
  EXPECT_EQ(MpCropHeight, 0);
  EXPECT_EQ(MpCropVisible, 0);
  // 700 is the left edge from the last case of the table, kept because the rejected box did not
  // replace it.
  EXPECT_EQ(MpCropX1, 700);
}

// One line as a worker receives it; offset counts pixels from the start of the frame, y x frame
// width + x.
struct Span {
  int32_t offset, pixels, x, y;
  bool operator==(const Span&) const = default;
};
std::vector<Span> Spans;
// MpSpanNext must succeed before MpSpanInfo is read, since it moves on to the line being
// described. The recording takes no lock, so the pool must have a single worker.
void SpanFork() {
  while (MpSpanNext()) {
    Span s;
    MpSpanInfo(&s.offset, &s.pixels, &s.x, &s.y);
    Spans.push_back(s);
  }
}

TEST(MpSpan, LinesWalkTheBoxWithOptionalAlphaTrim) {
  setGeometry(100, 4);
  Workers pool(1);
  // Four bytes a pixel with alpha in the first, which is why the indices below are a plain pixel
  // number times 4.
  std::vector<uint8_t> image(size_t(FramePixelSize) * 4, 0);
  for (int x = 40; x < 60; ++x) image[size_t(1 * 100 + x) * 4] = 255;  // row 1: opaque 40..59
  image[size_t(2 * 100 + 95) * 4] = 1;                                  // row 2: outside the box
  MpSpanSetCrop(10, 1, 90, 3);

  Spans.clear();
  MpFork(SpanFork, FramePixelSize, 0);
  // Rows 1 and 2 of a box from 10 to 90: 1 x 100 + 10 = 110 and 2 x 100 + 10 = 210, each 80 pixels
  // long. Row 3 is left out because the lower edge is exclusive.
  EXPECT_EQ(Spans, (std::vector<Span>{{110, 80, 10, 1}, {210, 80, 10, 2}}));

  MpSpanSetBox(1);
  MpSpanSetAlpha(1, image.data());
  Spans.clear();
  MpFork(SpanFork, FramePixelSize, 0);
  // Row 1 shrinks to its opaque run, 20 pixels from 140. Row 2 has no alpha inside the box, yet
  // the line is still handed out, with 0 pixels at the right edge (2 x 100 + 90 = 290), so a
  // worker must cope with an empty line.
  EXPECT_EQ(Spans, (std::vector<Span>{{140, 20, 40, 1}, {290, 0, 90, 2}}));

  // Alpha trim needs crop-box mode; switching the mode off also resets the box.
  MpSpanSetBox(0);
  Spans.clear();
  MpFork(SpanFork, FramePixelSize, 0);
  // Full lines of 100 pixels on all four rows: neither the old box nor the alpha image has a say
  // while the mode is off.
  EXPECT_EQ(Spans.size(), 4u);
  EXPECT_EQ(Spans[0], (Span{0, 100, 0, 0}));

  MpSpanSetBox(1);
  MpSpanSetCrop(200, 0, 300, 4);
  Spans.clear();
  MpFork(SpanFork, FramePixelSize, 0);
  EXPECT_TRUE(Spans.empty());
  MpSpanInit();
}

// The frame geometry changes when the operator switches to a partition of another frame size;
// the box is walked on the frame of the fork, never on the one it was set for. A box read back
// as given, replaced by the whole frame and set again is walked the same way.
TEST(MpSpan, BoxFollowsTheFrameOfTheFork) {
  struct Case {
    const char* name;
    int setW, setH;           // geometry when the box is set
    int32_t x1, y1, x2, y2;   // the box as given (20000: MpSpanInit's whole frame)
    int forkW, forkH;         // geometry when the fork runs
    int32_t firstX, firstY, pixels, lines;
  } cases[] = {
      {"whole frame, smaller partition", 720, 576, 0, 0, 20000, 20000, 64, 48, 0, 0, 64, 48},
      {"whole frame, larger partition", 64, 48, 0, 0, 20000, 20000, 720, 576, 0, 0, 720, 576},
      {"box reaching past the smaller frame", 720, 576, 10, 10, 700, 500, 64, 48, 10, 10, 54, 38},
      {"box outside the smaller frame", 720, 576, 100, 100, 200, 200, 64, 48, 0, 0, 0, 0},
      {"box outside the frame, inside the larger", 64, 48, 100, 100, 200, 200, 720, 576, 100, 100, 100, 100},
      {"box reaching past the frame, inside the larger", 64, 48, 0, 0, 200, 200, 720, 576, 0, 0, 200, 200},
  };
  for (const auto& c : cases) {
    // Reading back must give the coordinates as they were set, not as clipped. In the last case a
    // box of 200 x 200 set on a 64 x 48 frame would otherwise come back as 64 x 48 and stay that
    // small on the larger frame.
    for (bool readBack : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (readBack ? ", read back and set again" : ""));
      setGeometry(c.setW, c.setH);
      Workers pool(1);
      MpSpanSetBox(1);
      MpSpanSetCrop(c.x1, c.y1, c.x2, c.y2);
      if (readBack) {
        int32_t x1, y1, x2, y2;
        MpSpanGetCropAsGiven(&x1, &y1, &x2, &y2);
        MpSpanSetBox(0);
        MpSpanSetBox(1);
        MpSpanSetCrop(x1, y1, x2, y2);
      }
      // Changed after the box was set and before the fork, which is the order under test.
      setGeometry(c.forkW, c.forkH);
      Spans.clear();
      MpFork(SpanFork, FramePixelSize, 0);
      // An assertion, because the loop below indexes Spans by the expected number of lines.
      ASSERT_EQ(int32_t(Spans.size()), c.lines);
      for (int32_t k = 0; k < c.lines; ++k)
        ASSERT_EQ(Spans[size_t(k)], (Span{(c.firstY + k) * c.forkW + c.firstX, c.pixels, c.firstX, c.firstY + k})) << k;
      MpSpanSetBox(0);
    }
  }
  MpSpanInit();
}

TEST(MpRoles, RolesAndSetUpCallsByProcessorCount) {
  using C = MpCall;
  struct Case {
    int32_t processors;
    // In the order clock, disk read, program, audio. With two processors just the program has one
    // to itself; the audio gets its own, number 3, in the case of eight.
    MpRoleSet roles;
    // The set-up steps are compared as lists, so their order counts, and processor counts this
    // machine does not have can be checked too.
    std::vector<MpSetupCall> init, restrict, unrestrict, uninit;
  } cases[] = {
      {1, {0, 0, 0, 0}, {}, {}, {}, {}},
      {2,
       {0, 0, 1, 0},
       {{C::Empower, 0}, {C::Empower, 1}, {C::Clock, 0}, {C::FastClock, 0}, {C::Priority, 39}},
       {{C::Restrict, 1}, {C::MustRun, 1}, {C::Priority, 30}},
       {{C::Empower, 0}, {C::Empower, 1}, {C::RunAnywhere, 0}, {C::Priority, 39}},
       {{C::Empower, 1}, {C::Empower, 0}, {C::Empower, 0}, {C::RunAnywhere, 0}, {C::Priority, 39}}},
      // Three processors: the audio processes share processor 0 rather than naming a fourth.
      {3,
       {0, 1, 2, 0},
       {{C::Empower, 0}, {C::Empower, 2}, {C::Empower, 1}, {C::Empower, 0}, {C::Clock, 0}, {C::FastClock, 0},
        {C::Priority, 39}},
       {{C::Restrict, 2}, {C::Restrict, 1}, {C::MustRun, 2}, {C::Priority, 30}},
       {{C::Empower, 2}, {C::Empower, 1}, {C::Empower, 0}, {C::RunAnywhere, 0}, {C::Priority, 39}},
       {{C::Empower, 2}, {C::Empower, 1}, {C::Empower, 0}, {C::RunAnywhere, 0}, {C::Priority, 39}}},
      {8,
       {0, 1, 2, 3},
       {{C::Empower, 3}, {C::Empower, 2}, {C::Empower, 1}, {C::Empower, 0}, {C::Clock, 0}, {C::FastClock, 0},
        {C::Priority, 30}},
       {{C::Restrict, 2}, {C::Restrict, 1}, {C::MustRun, 2}, {C::Priority, 30}},
       {{C::Empower, 2}, {C::Empower, 1}, {C::Empower, 3}, {C::RunAnywhere, 0}, {C::Priority, 39}},
       {{C::Empower, 2}, {C::Empower, 1}, {C::Empower, 3}, {C::RunAnywhere, 0}, {C::Priority, 39}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processors);
    EXPECT_EQ(MpRolesFor(c.processors), c.roles);
    EXPECT_EQ(MpInitCalls(c.processors), c.init);
    EXPECT_EQ(MpRestrictCalls(c.processors), c.restrict);
    EXPECT_EQ(MpUnRestrictCalls(c.processors), c.unrestrict);
    EXPECT_EQ(MpUnInitCalls(c.processors), c.uninit);
    MpRoleSet r = MpRolesFor(c.processors);
    // A role may not name a processor beyond the count, as the lists above are built from these
    // numbers.
    for (int32_t p : {r.clock, r.diskRead, r.program, r.audio}) EXPECT_LT(p, c.processors);
  }
}

TEST(MpRoles, InitAssignsRolesAndRestrictDoesNotNest) {
  setGeometry(64, 64);
  int machine = fj_machine_processors();
  // Zero makes MpInit take the machine's own count; a count set beforehand is kept, as the next
  // test shows.
  MpProcessors = 0;
  testing::internal::CaptureStdout();
  MpInit();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "PROCESSORS : " + std::to_string(machine) + " available\n");
  EXPECT_EQ(MpProcessors, machine);
  EXPECT_EQ(MpProgramProcessor, MpRolesFor(machine).program);
  if (machine >= 3) {
    MpRestrict();
    EXPECT_EQ(MpRestricted, 1);
    // A second call while already restricted adds no level, so the single MpUnRestrict below must
    // free everything.
    MpRestrict();
    MpUnRestrict();
    EXPECT_EQ(MpRestricted, 0);
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(CPU_COUNT(&set), machine);  // free again after one MpUnRestrict
  }
  MpUnInit();
  MpProcessors = 0;
}

// More processors asked for than the machine lets the process run on: the pool keeps the
// count asked for, while the roles and the pinning are those of the machine, and nothing fails.
TEST(MpRoles, ACountBeyondTheMachineKeepsItsWorkersAndPinsWithinTheMachine) {
  TwoProcessors machine;
  // With a single processor in the mask there is no second one to pin the program to, and the
  // checks below would mean nothing.
  if (!machine.narrowed) GTEST_SKIP() << "the mask offers fewer than two processors";
  const std::vector<int> both{machine.first, machine.second};
  setGeometry(64, 64);
  for (int32_t asked : {3, 8}) {
    SCOPED_TRACE(asked);
    MpProcessors = asked;
    testing::internal::CaptureStdout();
    MpInit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PROCESSORS : " + std::to_string(asked) + " available\n");
    EXPECT_EQ(MpFullOffsets.size(), size_t(asked));
    // Roles follow the two processors on offer, not the 3 or 8 asked for, while the split tables
    // above have the size asked for.
    EXPECT_EQ((MpRoleSet{MpClockProcessor, MpDiskReadProcessor, MpProgramProcessor, MpAudioProcessor}), MpRolesFor(2));
    // Caught here so that the error text is reported and the later checks and MpUnInit still run.
    try {
      MpRestrict();
    } catch (const ErrorUnwind&) {
      ADD_FAILURE() << ERROR_Buffer;
    }
    EXPECT_EQ(MpRestricted, 1);
    // Role numbers count within the allowed processors: number 1 is the second one in the mask,
    // whatever its number on the machine.
    EXPECT_EQ(cpusOfThisThread(), std::vector<int>{machine.second}) << "the program processor of two";
    // The pool must still fork with all its workers while the calling thread is pinned to one
    // processor.
    MpFork(NoWork, 1000, 0);
    EXPECT_EQ(MpOffsets->size(), size_t(asked));
    MpUnRestrict();
    EXPECT_EQ(MpRestricted, 0);
    EXPECT_EQ(cpusOfThisThread(), both);
    MpUnInit();
  }
  MpProcessors = 0;
}

// MpStopAnoyingProcess against real processes: a copy of sleep under a name of our own.
struct Sleeper {
  pid_t pid = -1;
  // As another user when asked (the test then runs as root).
  explicit Sleeper(const std::string& program, uid_t user = uid_t(-1)) {
    pid = fork();
    if (pid == 0) {
      // The group has to change first: once setuid has given up root, setgid would be refused. The
      // child leaves with _exit so that it does not run the exit handlers or flush the output
      // buffers copied from the test process.
      if (user != uid_t(-1) && (setgid(gid_t(user)) != 0 || setuid(user) != 0)) _exit(126);
      execl(program.c_str(), program.c_str(), "30", (char*)nullptr);
      _exit(127);
    }
  }
  // Reads the one-letter process state from /proc, or gives '?' when the entry is gone or too
  // short. The name stands in parentheses and may itself hold blanks or a ')', so the search is
  // for the last one; in "12 (sleep) S" the letter is two places after it.
  char state() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    size_t paren = all.rfind(')');
    return paren == std::string::npos || paren + 2 >= all.size() ? '?' : all[paren + 2];
  }
  // Signals take effect some time after they are sent, so the state is polled every 10 ms, for
  // about 3 seconds at most.
  bool waitFor(char wanted) const {
    for (int i = 0; i < 300; ++i) {
      if (state() == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ~Sleeper() {
    // SIGKILL also ends a process that is stopped, while other terminating signals would wait
    // until it is continued. The waitpid then collects it so that no zombie remains.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

TEST(MpStop, StopsAndContinuesTheNamedProcessesWithoutAShell) {
  if (access(MpStopProgram, X_OK) != 0) GTEST_SKIP() << MpStopProgram << " missing";
  namespace fs = std::filesystem;
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "stop";
  fs::create_directories(dir);
  fs::path program = dir / "zkstopme";
  fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
  fs::path marker = dir / "zkinjected";
  // A marker left by an earlier run would otherwise fail the check below.
  fs::remove(marker);
  fs::path cwd = fs::current_path();
  fs::current_path(dir);  // where an injected command would leave its file

  Sleeper sleeper(program.string());
  ASSERT_TRUE(sleeper.waitFor('S'));
  // One real name among words on which a shell would act in three ways: a semicolon, $( ) and
  // backquotes. ${IFS} stands for a blank without containing one, so that word survives a split at
  // blanks in one piece.
  std::string names = "zkstopme ;touch zkinjected $(touch${IFS}zkinjected) `touch zkinjected`";
  setenv("ZELKO_TO_STOP", names.c_str(), 1);
  // 1 stops the listed processes and 0 lets them continue, seen as state T and then S again.
  MpStopAnoyingProcess(1);
  EXPECT_TRUE(sleeper.waitFor('T'));
  MpStopAnoyingProcess(0);
  EXPECT_TRUE(sleeper.waitFor('S'));
  EXPECT_FALSE(fs::exists(marker)) << "a name was run as a command";

  // A name that looks like an option is still a name.
  setenv("ZELKO_TO_STOP", "-9 zkstopme", 1);
  // Taken as an option, -9 could choose the killing signal, and the sleeper would end instead of
  // reaching T. The real name after it must still be handled.
  MpStopAnoyingProcess(1);
  EXPECT_TRUE(sleeper.waitFor('T'));
  MpStopAnoyingProcess(0);
  EXPECT_TRUE(sleeper.waitFor('S'));

  unsetenv("ZELKO_TO_STOP");
  // Without the variable there is no list, so nothing is stopped.
  MpStopAnoyingProcess(1);
  EXPECT_EQ(sleeper.state(), 'S');
  fs::current_path(cwd);
}

// The names come from the user's environment: a process of that name that belongs to another
// user is left running.
TEST(MpStop, OnlyTheUsersOwnProcessesAreSignalled) {
  if (access(MpStopProgram, X_OK) != 0) GTEST_SKIP() << MpStopProgram << " missing";
  if (getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  namespace fs = std::filesystem;
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "stopother";
  fs::create_directories(dir);
  fs::path program = dir / "zkstopother";
  fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
  // To start the copy, the other user needs search permission on every directory above it; a
  // closed one would make the exec fail and the test fail for the wrong reason.
  for (fs::path p = dir; p != p.root_path(); p = p.parent_path())
    if (access(p.c_str(), F_OK) == 0 && (fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
      GTEST_SKIP() << p << " is closed to other users";

  Sleeper own(program.string());
  Sleeper other(program.string(), 65534);
  ASSERT_TRUE(own.waitFor('S'));
  ASSERT_TRUE(other.waitFor('S'));
  setenv("ZELKO_TO_STOP", "zkstopother", 1);
  MpStopAnoyingProcess(1);
  EXPECT_TRUE(own.waitFor('T'));
  // Looked at after the own process has reached T, so the request has already had its effect by
  // then.
  EXPECT_EQ(other.state(), 'S');
  MpStopAnoyingProcess(0);
  EXPECT_TRUE(own.waitFor('S'));
  unsetenv("ZELKO_TO_STOP");
}

// Only plain process names reach the stop program; the rest are reported and skipped.
TEST(MpStop, NamesAreCheckedAgainstAStrictCharacterSet) {
  struct Case {
    const char* name;
    bool valid;
  };
  // Letters, digits, dot, underscore and hyphen pass, but not a leading hyphen, which could be
  // read as an option. Empty names, slashes, blanks, shell characters and bytes outside ASCII are
  // refused.
  for (const Case& c : {Case{"zkstopme", true}, Case{"mail.d", true}, Case{"x-server_2", true}, Case{"a-", true},
                        Case{"-9", false}, Case{"-", false}, Case{"", false}, Case{";touch", false},
                        Case{"$(id)", false}, Case{"a/b", false}, Case{"`x`", false}, Case{"na me", false},
                        Case{"caf\xc3\xa9", false}})
    EXPECT_EQ(MpStopNameValid(c.name), c.valid) << c.name;
}

}  // namespace
