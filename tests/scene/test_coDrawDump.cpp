// The debug listings of a database, a node branch and the selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/coDatabase.h"
#include "scene/coDraw.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

namespace {

// Flushes stdout on both sides of f: before, so that text buffered earlier stays out of the
// result, and after, so that text f left in the buffer gets into it.
template <typename F>
std::string printed(F f) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The destructor disposes of the database also when a failed ASSERT leaves the test early.
struct Scene {
  CoDatabase* db;
  Scene() {
    CoDatabaseInit();
    db = CoDatabaseAllocate();
  }
  ~Scene() { CoDatabaseDispose(&db); }
};

TEST(CoDrawDump, ALoneRootPrintsItsNameFlagsAndAnEmptyLine) {
  Scene s;
  // 16392 is 16384 + 8: two flag bits the root carries without the test having set them.
  EXPECT_EQ(printed([&] { CoNodeDump(CoDatabaseGetRoot(s.db)); }),
            "Node: scene\n\tflags: 16392\n\n");
  EXPECT_EQ(printed([&] { CoNodeDump(nullptr); }), "");
  EXPECT_EQ(printed([&] { CoDatabaseDump(nullptr); }), "");
  EXPECT_EQ(printed([&] { CoSelectionDump(nullptr); }), "");
}

// A node under two parents is printed under each.
TEST(CoDrawDump, TheGraphFromTheRootAndTheSelection) {
  Scene s;
  CoNode* a = CoNodeAllocate(s.db, "a", CO_NODE_AXIS, 1);
  CoNode* b = CoNodeAllocate(s.db, "b", CO_NODE_AXIS, 1);
  CoNode* c = CoNodeAllocate(s.db, "c", CO_NODE_SURFACE, 1);
  ASSERT_EQ(CoNodeAddChild(a, c), 1);
  ASSERT_EQ(CoNodeAddChild(b, c), 1);
  CoNodeFlag(b, HIDDEN);
  // The walk goes depth first, so c follows a and later b, with both parents listed each time. The
  // 4 on b is HIDDEN.
  EXPECT_EQ(printed([&] { CoDatabaseDump(s.db); }),
            "--------------------------\n"
            "Node: scene\n\tflags: 16392\n  kids: a b\n\n"
            "Node: a\n\tflags: 0\n  parents: scene\n  kids: c\n\n"
            "Node: c\n\tflags: 0\n  parents: a b\n\n"
            "Node: b\n\tflags: 4\n  parents: scene\n  kids: c\n\n"
            "Node: c\n\tflags: 0\n  parents: a b\n\n"
            "\n");
  EXPECT_EQ(printed([&] { CoSelectionDump(s.db); }), "CoSelectionDump ---------\n Size: 0\n\n");
  CoSelectionAddNodePaths(a, 0);
  // The trailing 1 keeps a selected, so the size becomes 2. c was put under a before b, and its
  // path runs through a; the dumped path starts below the root.
  CoSelectionAddPath(s.db, CoSelectionMakePath(c), 1);
  EXPECT_EQ(printed([&] { CoSelectionDump(s.db); }),
            "CoSelectionDump ---------\n Size: 2\n Path 0:\n  node: a\n Path 1:\n  node: a\n"
            "  node: c\n Current Node: c\n\n");
}

}  // namespace
