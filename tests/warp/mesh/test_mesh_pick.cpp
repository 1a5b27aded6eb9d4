// Picking mesh elements: the element drawn first under the pick region wins, only what the
// mode draws can be hit, the pick flags, and the same hits under GLX as off-screen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/warp/mesh/mesh_test.h"
#include "tests/warp/mesh/mesh_window.h"
#include "warp/mesh/mesh_draw.h"

namespace {

using namespace meshfix;

// One patch over (100, 100) .. (140, 140); vertices 1 (100, 100), 2 (140, 100), 3 (100, 140),
// 4 (140, 140); the bottom spline's handles at (113.3, 100) and (126.7, 100).
constexpr float Square[4][3] = {{100, 100, 0}, {140, 100, 0}, {140, 140, 0}, {100, 140, 0}};

void Cursor(int x, int y) {
  setvaluator(MOUSEX, short(x), 0, ScreenWidth - 1);
  setvaluator(MOUSEY, short(y), 0, ScreenHeight - 1);
}

int32_t IndexOf(const void* element) {
  return element ? static_cast<const MeshElement*>(element)->index : 0;
}

class MeshPick : public MeshTest {
 protected:
  static void SetUpTestSuite() { window_ = new MeshWindow(); }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    MeshTest::SetUp();
    MeshWindow::View();
    float view[16];
    MeshWindow::Current(view);
    MeshSetPickMatrix(view);
    MeshSetPickSize(1, 1);
    mesh = MeshCreateMesh();
    AddGrid(mesh, 1, 1, Square);
  }
  static inline MeshWindow* window_ = nullptr;
  MeshMesh* mesh = nullptr;
};

// Two vertex rectangles both under the region: the lower index wins, whichever lies on top.
TEST_F(MeshPick, OverlappingVerticesGiveTheLowerIndex) {
  struct Case {
    int32_t moved;  // moved next to vertex 3 at (100, 140)
    int32_t expected;
  } cases[] = {{4, 3}, {1, 1}, {0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moved);
    MeshFreeElements(mesh);
    AddGrid(mesh, 1, 1, Square);
    if (c.moved) {
      MeshVertex* v = Nth<MeshVertex>(mesh, MESH_VERTEX, c.moved);
      v->Point[0] = 100.3f, v->Point[1] = 140.2f;
    }
    Cursor(100, 140);
    EXPECT_EQ(IndexOf(MeshPickVertex(mesh, 1)), c.expected);
  }
}

// Only what the mode draws can be hit: mode 2 only picked tangents, mode 3 any, and with bit 4
// the line from handle to vertex too. The handle at (113.3, 100) is the bottom spline's begin
// tangent; (106, 100) lies on its line only.
TEST_F(MeshPick, TangentsByMode) {
  MeshTangent* handle = Nth<MeshSpline>(mesh, MESH_SPLINE, 1)->BgnTangent;
  struct Case {
    const char* what;
    int x, y;
    int32_t mode;
    bool picked;
    bool hit;
  } cases[] = {
      {"mode 2, not picked", 113, 100, 2, false, false},
      {"mode 2, picked", 113, 100, 2, true, true},
      {"mode 3", 113, 100, 3, false, true},
      {"mode 0", 113, 100, 0, true, false},
      {"line without bit 4", 106, 100, 3, false, false},
      {"line with bit 4", 106, 100, 7, false, true},
      {"line, mode 6, picked", 106, 100, 6, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handle->Fpick = c.picked;
    Cursor(c.x, c.y);
    EXPECT_EQ(MeshPickTangent(mesh, c.mode), c.hit ? handle : nullptr);
    EXPECT_EQ(handle->Fpick, unsigned(c.picked)) << "the flag is left as it was";
  }
}

// Splines and patches; a patch pick in a display mode draws and hits nothing.
TEST_F(MeshPick, SplinesAndPatches) {
  Cursor(120, 100);
  EXPECT_EQ(IndexOf(MeshPickSpline(mesh, 1)), 1);
  Cursor(140, 120);
  EXPECT_EQ(IndexOf(MeshPickSpline(mesh, 1)), 4);
  Cursor(120, 120);
  EXPECT_EQ(MeshPickSpline(mesh, 1), nullptr);
  EXPECT_EQ(IndexOf(MeshPickPatch(mesh, 1)), 1);
  EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshPickPatch(mesh, 1 | 4), nullptr); }),
            "Texture mode display with no texture mesh\n");
  Cursor(300, 300);
  EXPECT_EQ(MeshPickPatch(mesh, 1), nullptr);
}

// A miss gives none and leaves the pick matrix loaded, whatever was loaded before.
TEST_F(MeshPick, MissLeavesThePickMatrixLoaded) {
  float pickMatrix[16];
  MeshWindow::Current(pickMatrix);
  ortho2(0, 10, 0, 10);
  Cursor(1000, 1000);
  EXPECT_EQ(MeshPickVertex(mesh, 3), nullptr);
  float now[16];
  MeshWindow::Current(now);
  EXPECT_EQ(std::vector<float>(now, now + 16), std::vector<float>(pickMatrix, pickMatrix + 16));
}

// A hit whose name no live element has (an index beyond 16 bits) is reported and gives none.
TEST_F(MeshPick, UnknownPickNameIsReported) {
  MeshVertex* v = Nth<MeshVertex>(mesh, MESH_VERTEX, 1);
  v->index = 0x10000;
  Cursor(100, 100);
  EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshPickVertex(mesh, 1), nullptr); }),
            "No entry is found for pick index?????\n");
  v->index = 1;
}

// An element whose index fits the 16-bit pick name, the top bit set included, is picked as
// itself; one whose index does not fit is never mistaken for the one its low bits would name:
// vertex 1 and spline 1 renumbered while vertex 2 and spline 2 live on.
TEST_F(MeshPick, IndicesBeyondSixteenBitsNameNoOtherElement) {
  MeshVertex* v = Nth<MeshVertex>(mesh, MESH_VERTEX, 1);
  MeshSpline* s = Nth<MeshSpline>(mesh, MESH_SPLINE, 1);
  struct Case {
    int32_t index;
    bool found;  // the renumbered element itself, else none and a report
  } cases[] = {{32767, true}, {32768, true}, {40000, true}, {65535, true},
               {65538, false}, {131074, false}, {65536 * 40 + 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    v->index = c.index, s->index = c.index;
    const std::string none = c.found ? "" : "No entry is found for pick index?????\n";
    Cursor(100, 100);
    EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshPickVertex(mesh, 1), c.found ? v : nullptr); }), none);
    Cursor(120, 100);
    EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshPickSpline(mesh, 1), c.found ? s : nullptr); }), none);
  }
  v->index = 1, s->index = 1;
}

// The pick flags: the lowest bit counts; edges have none.
TEST_F(MeshPick, PickFlags) {
  MeshVertex* v = Nth<MeshVertex>(mesh, MESH_VERTEX, 1);
  struct Case {
    int32_t on;
    int32_t flag;
  } cases[] = {{1, 1}, {2, 0}, {3, 1}, {0, 0}, {-1, 1}};
  for (const Case& c : cases) {
    MeshSetPickGeneric(v, c.on);
    EXPECT_EQ(MeshInquirePickGeneric(v), c.flag) << c.on;
  }
  MeshElement* edge = mesh->edges.Head;
  MeshSetPickGeneric(edge, 1);
  EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshInquirePickGeneric(edge), 0); }),
            "Internal Error : Invalid Mesh Element type\n");
  MeshSetPickAll(mesh, MESH_TANGENT, 1);
  for (MeshElement* e = mesh->tangents.Head; e; e = e->next) EXPECT_EQ(MeshInquirePickGeneric(e), 1);
  EXPECT_EQ(Reported([&] { MeshSetPickAll(mesh, MESH_EDGE, 1); }),
            "Internal Error : Invalid Mesh Element type\n");
  MeshSetPickAll(mesh, MESH_TANGENT, 2);
  for (MeshElement* e = mesh->tangents.Head; e; e = e->next) EXPECT_EQ(MeshInquirePickGeneric(e), 0);
}

// The hits of a fixed series of picks, as text after the drawing's back end ("osmesa:" or
// "glx:"): one index (0 for none) a pick.
std::string PickSeries(bool keepDisplay) {
  MeshWindow window(keepDisplay);
  float view[16];
  MeshWindow::Current(view);
  MeshSetPickMatrix(view);
  MeshSetPickSize(3, 3);
  MeshMesh* mesh = MeshCreateMesh();
  AddGrid(mesh, 2, 2, Square, 3);
  std::string out = std::string(irisgl::backendName()) + ":";
  const int points[][2] = {{100, 100}, {120, 100}, {113, 101}, {110, 110}, {130, 130}, {140, 140}, {500, 500}};
  for (const auto& p : points) {
    Cursor(p[0], p[1]);
    out += std::to_string(IndexOf(MeshPickVertex(mesh, 1))) + "/" +
           std::to_string(IndexOf(MeshPickTangent(mesh, 7))) + "/" +
           std::to_string(IndexOf(MeshPickSpline(mesh, 1))) + "/" +
           std::to_string(IndexOf(MeshPickPatch(mesh, 1))) + " ";
  }
  FreeAllMeshes();
  return out;
}

// The series in a child process: off-screen, or under GLX on the given display.
std::string PickSeriesInChild(const std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const std::string text = PickSeries(!display.empty());
    const ssize_t n = write(fds[1], text.data(), text.size());
    _exit(n == ssize_t(text.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child failed)";
  return out;
}

TEST(MeshPickGlx, SameHitsUnderGlxAsOffScreen) {
  const std::string offScreen = PickSeriesInChild("");
  EXPECT_EQ(offScreen.find("failed"), std::string::npos) << offScreen;
  ASSERT_EQ(offScreen.substr(0, 7), "osmesa:") << offScreen;
  // Vertex 1, the first tangent (its line ends on the vertex), spline 1, patch 1.
  EXPECT_EQ(offScreen.substr(7, 8), "1/1/1/1 ") << offScreen;
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  const std::string glx = PickSeriesInChild(server.display);
  ASSERT_EQ(glx.substr(0, 4), "glx:") << glx;
  EXPECT_EQ(glx.substr(4), offScreen.substr(7));
}

}  // namespace
