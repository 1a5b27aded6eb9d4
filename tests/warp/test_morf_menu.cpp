// The morph menu: the table against its golden listing (kinds, attributes, which rows share a
// value, the numeric descriptors), the option rows run through the table on a 3 x 3-patch
// mesh, the kernel width against a frame change, and the viewer's keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "channels/channel.h"
#include "tests/warp/morf_edit_fixture.h"
#include "warp/morf_menu.h"
#include "warp/morf_setup.h"
#include "warp/morf_view.h"
#include "warp/warp.h"

namespace {

using morfedit::Pt;

const MenuFunctionRecord& Row(const std::string& name) {
  for (const MenuFunctionRecord* r = MorfMenuFunctions; r->Kind != MENU_END; ++r)
    if (name == r->Name) return *r;
  ADD_FAILURE() << "no row " << name;
  static const MenuFunctionRecord none = MENU_TABLE_END;
  return none;
}

// The row's action, as the menu engine runs it, with the keypad's phase.
void RunRow(const std::string& name, int32_t phase = 3) { Row(name).Action(phase); }

bool Numeric(const MenuFunctionRecord& r) {
  return (r.Kind == MENU_INT || r.Kind == MENU_FLOAT || r.Kind == MENU_BUTTON) && (r.Attributes & 0x20) &&
         r.Data != nullptr;
}

// One line a row: name, kind, attributes, integer; what it is bound to (the first row bound to
// the same value, or the descriptor's minimum, maximum and step); which of action,
// second action, display, pick and ghost it has.
std::string Listing() {
  std::ostringstream out;
  std::map<const void*, std::string> first;
  const MenuFunctionRecord* r = MorfMenuFunctions;
  for (;; ++r) {
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %5u 0x%04x %4d ", r->Name, r->Kind, r->Attributes, r->Value);
    out << line;
    const bool fresh = r->Data != nullptr && first.emplace(r->Data, r->Name).second;
    if (r->Data == nullptr) {
      out << "-";
    } else if (Numeric(*r) && r->Kind != MENU_BUTTON) {
      const auto* n = static_cast<const NumericRecord*>(r->Data);
      // The ranges: the values follow the record (MorfUpdateMenus), and the position fields'
      // ranges follow the selected vertex (0 to 0 without one).
      if (std::strncmp(r->Name, "MorfPosition", 12) == 0) std::snprintf(line, sizeof line, "selection");
      else if (r->Kind == MENU_FLOAT) std::snprintf(line, sizeof line, "%g %g", n->FloatMin, n->FloatMax);
      else std::snprintf(line, sizeof line, "%d %d", n->Min, n->Max);
      out << line << " step " << n->Step;
    } else {
      out << (fresh ? "own" : "as " + first[r->Data]);
    }
    out << " " << (r->Action ? "A" : "-") << (r->SecondAction ? "S" : "-") << (r->Display ? "D" : "-")
        << (r->Pick == MenuPickRect ? "r" : r->Pick ? "P" : "-") << (r->Ghost ? "G" : "-") << "\n";
    if (r->Kind == MENU_END) break;
  }
  return out.str();
}

TEST(MorfMenuTable, EqualsItsGoldenListing) {
  const std::string path = std::string(ZELKO_SOURCE_DIR) + "/tests/warp/data/morf_menu.txt";
  const std::string got = Listing();
  if (std::getenv("ZELKO_UPDATE_GOLDEN")) std::ofstream(path) << got;
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

class MorfMenu : public morfedit::MorfEditFixture {
 protected:
  // The menu values the rows change, put back for the tests that follow.
  struct Values {
    NumericRecord frame = MorfFrameNumeric, dissolve = MorfDissolveNumeric, precision = MorfTexturePrecisionNumeric,
                  xres = MorfTextureXResNumeric, yres = MorfTextureYResNumeric, resolution = MorfResolutionNumeric,
                  kernel = MorfKernelWidthNumeric;
    int32_t back = MorfBackLayerValue, current = MorfCurrentMeshValue, mode = MorfMeshModeValue,
            z = MorfZAnimValue, display = MorfDisplayValue, chMode = MorfChModeValue;
    uint32_t colour = MorfCompColorValue;
    int32_t show[MorfMeshCount];
    Values() { std::copy(std::begin(MorfShowValue), std::end(MorfShowValue), show); }
    ~Values() {
      MorfFrameNumeric = frame, MorfDissolveNumeric = dissolve, MorfTexturePrecisionNumeric = precision;
      MorfTextureXResNumeric = xres, MorfTextureYResNumeric = yres, MorfResolutionNumeric = resolution;
      MorfKernelWidthNumeric = kernel;
      MorfBackLayerValue = back, MorfCurrentMeshValue = current, MorfMeshModeValue = mode, MorfZAnimValue = z;
      MorfDisplayValue = display, MorfChModeValue = chMode, MorfCompColorValue = colour;
      std::copy(std::begin(show), std::end(show), MorfShowValue);
    }
  } values;
  // The grid's vertex (i, j) on the 256 x 192 frame the loops open.
  static Pt G(int i, int j) { return {255.0f / 3.0f * float(i), 191.0f / 3.0f * float(j)}; }
  static MeshVertex* V(int i, int j) { return Near(G(i, j)); }
};

TEST_F(MorfMenu, OptionRows) {
  struct Case {
    const char* row;
    int32_t phase;
    std::function<void()> set, check;
  };
  const Case cases[] = {
      {"MorfBackLayer", 3,
       [] {
         R()->ClipSelect = 0;
         MorfBackLayerValue = 1;
       },
       [] {
         EXPECT_EQ(MorfBackLayerValue, 0);
         EXPECT_EQ(R()->BackLayerMode, 0);
       }},
      {"MorfBackLayer", 3,
       [] {
         R()->ClipSelect = 1;
         MorfBackLayerValue = 1;
         R()->TextureValid[1] = 1;
       },
       [] {
         EXPECT_EQ(R()->BackLayerMode, 1);
         EXPECT_EQ(R()->TextureValid[1], 0);
       }},
      {"MorfTexturePrecision", 1, [] { MorfTexturePrecisionNumeric.Value = 50; },
       [] {
         EXPECT_FLOAT_EQ(R()->TexturePrecision, 0.5f);
         EXPECT_EQ(MorfTextureXResNumeric.Value, 512);
         EXPECT_EQ(MorfTextureYResNumeric.Value, 256);
       }},
      // While dragging the decimation waits for the end of the edit.
      {"MorfResolution", 1, [] { MorfResolutionNumeric.Value = 1; },
       [] {
         EXPECT_EQ(R()->Resolution, 1);
         EXPECT_EQ(Mesh(3)->PatchStepS, 11);
       }},
      {"MorfResolution", 2, [] { MorfResolutionNumeric.Value = 1; },
       [] {
         for (MeshMesh* mesh : R()->Meshes) {
           EXPECT_EQ(mesh->PatchStepS, 2);
           EXPECT_EQ(mesh->PatchStepT, 2);
           EXPECT_EQ(mesh->SplineStep, 1);
         }
       }},
      {"MorfCurrentBackSrc", 3, [] { MorfCurrentMeshValue = 2; }, [] { EXPECT_EQ(R()->CurrentMesh, 2); }},
      {"MorfMeshSplit", 3, [] { MorfMeshModeValue = 101; },
       [] {
         EXPECT_EQ(R()->MeshMode, 101);
         EXPECT_EQ(R()->ChannelEditMode, 0);
       }},
      {"MorfShowBackDst", 3, [] { MorfShowValue[3] = 1; }, [] { EXPECT_EQ(R()->ShowMesh[3], 1); }},
      {"MorfCompColor", 2, [] { MorfCompColorValue = 0xff0000ffu; }, [] { EXPECT_EQ(R()->CompColor, 0xff0000ffu); }},
      // The dissolve keys its channel when the curves drive it and auto-key is on; phase 0 only
      // begins the edit.
      {"MorfDissolve", 0,
       [] {
         R()->UseDissolveCurves = 1;
         MorfDissolveNumeric.Value = 40;
       },
       [] { EXPECT_NE(ChGetCurrentValue(R()->Anim.Dissolve), 40.0f); }},
      {"MorfDissolve", 3,
       [] {
         R()->UseDissolveCurves = 1;
         R()->AutoKeyMode = 1;
         MorfFrameNumeric.Value = 7;
         MorfDissolveNumeric.Value = 40;
       },
       [] {
         EXPECT_FLOAT_EQ(ChGetCurrentValue(R()->Anim.Dissolve), 40.0f);
         EXPECT_FLOAT_EQ(ChGetInterpolatedValue(R()->Anim.Dissolve, 7.0f), 40.0f);
       }},
      {"MorfZAnim", 3, [] { MorfZAnimValue = 1; }, [] { EXPECT_EQ(R()->ZAnim, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " phase " + std::to_string(c.phase));
    Open(256, 192, 3, 1.0f);
    c.set();
    RunRow(c.row, c.phase);
    c.check();
  }
}

// A kernel width typed into its field is the record's: it outlives the frame change every render
// begins with, scales the render's jitter, and is the one a setup keeps.
TEST_F(MorfMenu, TheKernelWidthReachesTheRenderAndTheSetup) {
  Open(256, 192, 3, 1.0f);
  for (int32_t phase : {1, 3}) {
    SCOPED_TRACE(phase);
    const float width = 5.0f - float(phase);
    MorfKernelWidthNumeric.FloatValue = width;
    RunRow("MorfKernelWidth", phase);
    EXPECT_EQ(R()->KernelWidth, width);
    MorfGotoFrame(2.0f);
    EXPECT_EQ(MorfKernelWidthNumeric.FloatValue, width);
    float l = 0, r = 0, b = 0, t = 0;
    MorfJitterWindow(4, 1, &l, &r, &b, &t);
    EXPECT_FLOAT_EQ(l, -0.5f - width * SampleArray[3].xy[1][0]);
    EXPECT_FLOAT_EQ(b, -0.5f - width * SampleArray[3].xy[1][1]);
  }
  const std::string path = std::string(ZELKO_TEST_TMP) + "/kernel_width.morf";
  ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
  std::ifstream in(path);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("KernelWidth ", 0) == 0) kept = line;
  EXPECT_EQ(kept, "KernelWidth 2");
  for (int k = 0; k < MorfMeshCount; ++k) std::remove((path + ".Mesh" + std::to_string(k)).c_str());
  std::remove(path.c_str());
}

TEST_F(MorfMenu, LetterKeysSetTheEditModeAndOthersNothing) {
  const std::pair<char, int32_t> keys[] = {{'a', 2}, {'B', 5}, {'d', 3}, {'M', 0}, {'u', 6},
                                           {'S', 4}, {'p', 9}, {'Z', 10}, {'r', 11}};
  for (auto [key, mode] : keys) {
    SCOPED_TRACE(std::string(1, key));
    R()->MeshMode = 101;
    MorfKeyboardInput(int16_t(key));
    EXPECT_EQ(R()->MeshMode, mode);
    EXPECT_EQ(R()->ChannelEditMode, mode);
    EXPECT_EQ(CeGetEditMode(R()->ChannelEditor), MorfEditorMode(mode));
  }
  const std::vector<float> before = State();
  const int32_t mode = R()->MeshMode, display = R()->DisplayMode;
  for (char key : {'q', 'x', '1', ' '}) MorfKeyboardInput(int16_t(key));
  MorfKeyboardEvent(200);
  EXPECT_EQ(R()->MeshMode, mode);
  EXPECT_EQ(R()->DisplayMode, display);
  EXPECT_EQ(State(), before);
}

TEST_F(MorfMenu, FunctionKeysSetTheDisplay) {
  for (int32_t k = 0; k < 4; ++k) {
    MorfKeyboardEvent(int16_t(MorfKeyF1 + k));
    EXPECT_EQ(MorfDisplayValue, k);
    EXPECT_EQ(R()->DisplayMode, k);
  }
}

// At 200 % one image pixel is half a mesh unit, whichever way the arrow points; the move is
// keyed when auto-key is on.
TEST_F(MorfMenu, ArrowsMoveTheSelectionOneImagePixel) {
  const std::tuple<int16_t, float, float> arrows[] = {
      {MorfKeyRight, 0.5f, 0}, {MorfKeyLeft, -0.5f, 0}, {MorfKeyUp, 0, 0.5f}, {MorfKeyDown, 0, -0.5f}};
  for (auto [key, dx, dy] : arrows) {
    SCOPED_TRACE(key);
    Open(256, 192, 3, 1.0f);
    const MorfMeshChannels& c = R()->Anim.Mesh[0];
    ChSetValue(c.ScaleX, 200);
    ChSetValue(c.ScaleY, 200);
    R()->AutoKeyMode = 1;
    MeshVertex* v = V(1, 1);
    const float x = v->Point[0], y = v->Point[1];
    MorfSelectVertex(v, 1);
    MorfKeyboardEvent(key);
    EXPECT_NEAR(v->Point[0] - x, dx, 1e-3);
    EXPECT_NEAR(v->Point[1] - y, dy, 1e-3);
    EXPECT_EQ(ChGetSize(c.Shapes), 1);
  }
}

}  // namespace
