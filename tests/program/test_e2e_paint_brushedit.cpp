// The brush editor in the real zelko: opened by picking the selected brush again, a profile
// drawn with its curve, Update, a dab with the new brush on the canvas, and back to the palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class PaintBrushEditor : public ProgramRun {};

std::string At(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
// With the script's pen every press carries a pressure.
std::string PenClick(int x, int y) {
  return At(x, y) + "pressure 1\npress LEFTMOUSE\nidle\npressure 0\nrelease LEFTMOUSE\nidle\n";
}
std::string PenTap(int x, int y) {
  std::string s = At(x, y) + "pressure 1\npress LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += At(x, y);
  return s + "pressure 0\nrelease LEFTMOUSE\nidle\n";
}
std::string PenBack() { return PenClick(1160, 37); }
// To the desktop, a colour-bars clip of three frames, and into paint on it with a destination.
std::string BarsIntoPaint() {
  const std::string toDesktop = PenClick(1160, 40) + PenClick(940, 40);
  const std::string bars = PenClick(535, 197) + PenClick(955, 187) + PenClick(955, 187) + PenClick(955, 187) +
                           PenTap(1160, 187) + "key 3\\r\nidle\n" + PenClick(750, 187) + PenClick(640, 875) + PenBack();
  const std::string toPaint = PenClick(135, 197) + PenClick(340, 149) + PenClick(640, 875) + PenClick(640, 675);
  return toDesktop + bars + toPaint;
}

// Size 50, the selected brush picked again opens the editor; Reset applies the rising curve as
// the profile, full at the centre and 0 at the edge; Update and Save make it the brush and its
// file; a tap
// on the black of the bars lays one dab; the selected brush picked again goes back to the
// palette. The dab follows the saved brush image, nothing else on the canvas changes, the
// palette is not written, and the editor's page matches a golden picture.
TEST_F(PaintBrushEditor, AProfileCurveMadeTheBrushThatPaintsTheDab) {
  auto shot = [&](const std::string& name) { return At(20, 260) + "idle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string size = PenTap(655, 117) + "key 50\\r\nidle\n";
  // The selected brush, on the paint page and again on the editor's page.
  const std::string selected = PenClick(616, 37), selectedOnEditor = PenClick(396, 37);
  // Reset: the straight rising curve, applied as the profile.
  const std::string profile = PenClick(1178, 117);
  const std::string update = PenClick(818, 157), save = PenClick(824, 37) + "key dab\\r\nidle\n";
  const std::string dab = PenClick(820, 419);
  const std::string script = BarsIntoPaint() + size + shot("entered.png") + selected + profile + update + save +
                             shot("editor.png") + dab + shot("dab.png") + selectedOnEditor + shot("back.png");
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("BrushEditUpdate"), std::string::npos) << log;

  // The saved brush: 128 x 128 bytes after the 528-byte header, full at the centre, falling to 0
  // at the edge.
  const std::string file = ReadFile(home_ / "paint/brush/dab.brush");
  ASSERT_EQ(file.size(), 528u + 128 * 128);
  auto brush = [&](int x, int y) { return int(uint8_t(file[528 + size_t(std::clamp(y, 0, 127)) * 128 + size_t(std::clamp(x, 0, 127))])); };
  EXPECT_GE(brush(64, 64), 250);
  EXPECT_EQ(brush(0, 64), 0);
  for (int x = 1; x <= 64; ++x) EXPECT_LE(brush(x - 1, 64), brush(x, 64)) << x;
  EXPECT_TRUE(fs::exists(home_ / "paint/brush/dab.dve"));

  std::vector<uint8_t> before, after, back;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "entered.png").string(), &before, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "dab.png").string(), &after, &w, &h));
  ASSERT_TRUE(ReadPngRgba((dir_ / "back.png").string(), &back, &w, &h));
  auto at = [&](const std::vector<uint8_t>& p, int x, int y) { return &p[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]; };
  // The dab: white laid over the black by the brush about the tap, as wide as the brush's size
  // makes it there (measured along its middle row); every pixel within 2 of the brush's values
  // about the same place of the brush image, and nothing changed beyond it.
  int left = 820, right = 820;
  while (left > 700 && at(after, left - 1, 419)[0] > 0) --left;
  while (right < 940 && at(after, right + 1, 419)[0] > 0) ++right;
  const int width = right - left + 1;
  ASSERT_GT(width, 16);
  const double scale = 128.0 / (width + 2), cx = (left + right) / 2.0;
  size_t outside = 0, off = 0;
  for (int y = 340; y < 500; ++y)
    for (int x = 700; x < 940; ++x) {
      const uint8_t* p = at(after, x, y);
      const double bx = 64 + (x - cx) * scale, by = 64 + (y - 419) * scale;
      if (bx < -4 || bx > 131 || by < -4 || by > 131) {
        outside += std::memcmp(p, at(before, x, y), 3) != 0;
        continue;
      }
      int lo = 255, hi = 0;
      for (int v = int(by) - 3; v <= int(by) + 3; ++v)
        for (int u = int(bx) - 3; u <= int(bx) + 3; ++u) {
          const bool in = u >= 0 && u < 128 && v >= 0 && v < 128;
          lo = std::min(lo, in ? brush(u, v) : 0), hi = std::max(hi, in ? brush(u, v) : 0);
        }
      if (p[0] + 2 < lo || p[0] > hi + 2 || p[1] != p[0] || p[2] != p[0]) ++off;
    }
  EXPECT_EQ(outside, 0u);
  EXPECT_EQ(off, 0u);
  // Back on the paint page the canvas keeps the dab; the palette was never written.
  for (int y = 387; y < 451; ++y)
    for (int x = left; x <= right; ++x) ASSERT_EQ(std::memcmp(at(back, x, y), at(after, x, y), 3), 0) << x << "," << y;
  EXPECT_FALSE(fs::exists(home_ / "paint/palette/current.pal"));
  EXPECT_LT(GoldenDiffer(dir_ / "editor.png", "paint_brushedit.png"), size_t(1280 * 1024 / 1000));
}

// The curve's top key dragged down makes a profile that rises from 0 at the edge to well below
// full at the centre: Update and Save make it the brush, whose file holds that profile, and the
// editor's page matches a golden picture.
TEST_F(PaintBrushEditor, DraggingTheCurvesTopKeyDownLowersTheProfile) {
  auto shot = [&](const std::string& name) { return At(20, 260) + "idle\nscreenshot " + (dir_ / name).string() + "\n"; };
  const std::string selected = PenClick(616, 37);
  std::string drag = At(724, 188) + "pressure 1\npress LEFTMOUSE\nidle\n";
  for (int y = 182; y >= 130; y -= 6) drag += At(724, y) + "idle\n";
  drag += At(724, 130) + "idle\npressure 0\nrelease LEFTMOUSE\nidle\n";
  const std::string update = PenClick(818, 157), save = PenClick(824, 37) + "key half\\r\nidle\n";
  const std::string script = BarsIntoPaint() + selected + drag + update + save + shot("editor.png");
  const Outcome run = Start({}, "pressure 0\nidle\n" + script + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;

  const std::string file = ReadFile(home_ / "paint/brush/half.brush");
  ASSERT_EQ(file.size(), 528u + 128 * 128);
  auto brush = [&](int x, int y) { return int(uint8_t(file[528 + size_t(y) * 128 + size_t(x)])); };
  EXPECT_GE(brush(64, 64), 120);
  EXPECT_LE(brush(64, 64), 230);
  EXPECT_EQ(brush(0, 64), 0);
  for (int x = 1; x <= 64; ++x) EXPECT_LE(brush(x - 1, 64), brush(x, 64)) << x;
  EXPECT_LT(GoldenDiffer(dir_ / "editor.png", "paint_brushedit_curve.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
