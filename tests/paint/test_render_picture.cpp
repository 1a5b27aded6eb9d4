// A picture of the stroke renderer as the canvas shows it: a filled rectangle, a wire curve
// through its points with tangents and a filled text stroke, antialiased through the prepared
// medium over a frame, with the handles of the curve and the text drawn over them, against its
// golden picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "paint/alloc.h"
#include "paint/geometry.h"
#include "paint/handles.h"
#include "paint/render_stroke.h"
#include "tests/channels/golden.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/support/png.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/font.h"
#include "text/gfont/gfont.h"
#include "text/gfont/textindirect.h"

namespace {

using paint_test::Keep;
using namespace shape_test;

// A stroke owning its point arrays (x, y pairs).
struct Points : TestStroke {
  // Takes a flat list of coordinates, so pointCount is half its length: eight floats make four
  // points. The floats are copied into memory from p_malloc, as the vector ends with the
  // constructor while the stroke is drawn later.
  Points(const char* name, uint8_t type, std::vector<float> xy) : TestStroke(name, type) {
    s.data_points_size = 2;
    s.pointCount = s.pointCapacity = int32_t(xy.size() / 2);
    s.data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(s.data_points, xy.data(), xy.size() * sizeof(float));
  }
  ~Points() {
    // Drawing a text stroke leaves its outline here; strokes of other kinds keep a null pointer
    // and skip the call.
    if (s.textOutline) TextIndirectFreeSegments(s.textOutline);
    s.textOutline = nullptr;
    p_free(&s.data_points), p_free(&s.left_tangent_data_points);
    p_free(&s.right_tangent_data_points), p_free(&s.auto_continuity_tangent_data_points);
  }
  void box(float x0, float y0, float x1, float y1) {
    s.bbox[0] = x0, s.bbox[1] = y0, s.bbox[2] = x1, s.bbox[3] = y1;
  }
  // Gives the stroke a zeroed array of one float pair per point and returns it for filling.
  // pointCount must be set already, and the destructor frees the array.
  float* array(void** a) {
    *a = p_calloc(size_t(s.pointCount) * 2, sizeof(float));
    return static_cast<float*>(*a);
  }
};

class RenderPicture : public ShapeScreen {
 protected:
  Keep<int32_t> kaa{paintGeometryAntialiasNumeric.Value}, kpick{paintGeometryPick};
  // A copy of the text, not a pointer, because installFont overwrites FontDirectory in place.
  std::string savedDirectory_ = FontDirectory;

  void TearDown() override {
    // The font stops being the current one before it is freed, and both globals are nulled after
    // their memory goes, so nothing later in the process follows a stale pointer.
    GFontSetCur(nullptr);
    GFontFree(fontLastRead);
    fontLastRead = nullptr;
    std::free(fontLastNameRead);
    fontLastNameRead = nullptr;
    std::strcpy(FontDirectory, savedDirectory_.c_str());
    ShapeScreen::TearDown();
  }
  // "Helvetica" in a library of the test's own; false without the fonts.
  bool installFont() {
    const LibraryFont files = InstallLibraryFont("NimbusSans-Regular", "Helvetica");
    if (files.font.empty()) return false;
    const std::string library = ScratchPath("renderpicturefonts");
    std::filesystem::create_directories(library);
    for (const auto& [from, ext] : {std::pair{files.font, "font"}, {files.metrics, "afm"}}) {
      const std::string to = library + "/Helvetica." + ext;
      // create_symlink fails on a name that exists, so a link left by an earlier run is removed
      // first.
      std::filesystem::remove(to);
      std::filesystem::create_symlink(from, to);
    }
    std::strcpy(FontDirectory, library.c_str());
    return true;
  }
  // The frame on the back plane: a ramp from blue-grey to green with a darker band.
  void frame() {
    std::vector<uint32_t> px(size_t(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Red climbs from 40 to just under 100 across and green from 60 to just under 180 upwards.
        // Blue changes every 40 rows: 130 in rows 0 to 39, 90 in rows 40 to 79.
        const uint32_t r = uint32_t(40 + x * 60 / W), g = uint32_t(60 + y * 120 / H),
                       b = (y / 40) % 2 ? 90u : 130u;
        px::store32(reinterpret_cast<uint8_t*>(&px[size_t(y) * W + size_t(x)]),
                    0xFF000000u | b << 16 | g << 8 | r);
      }
    target(1);
    wmpack(0xFFFFFFFF);
    lrectwrite(0, 0, Screencoord(W - 1), Screencoord(H - 1), px.data());
  }
  // The prepared medium: one solid colour (bytes alpha, blue, green, red).
  void medium(uint8_t r, uint8_t g, uint8_t b) {
    // Every pixel is overwritten, so each stroke needs its own call just before its draw.
    for (size_t p = 0; p < zbuf_.size(); p += 4)
      zbuf_[p] = 0xFF, zbuf_[p + 1] = b, zbuf_[p + 2] = g, zbuf_[p + 3] = r;
  }
  void draw(PaintStroke* s) {
    // The rectangle starts inside out so that any box widens it; the result is not looked at. The
    // two null arguments stand where a fill stroke would get its buffers, and none of the strokes
    // here is a fill.
    float r[4] = {1e4f, 1e4f, -1e4f, -1e4f};
    p_paintDrawStroke(s, &r[0], &r[1], &r[2], &r[3], 2, nullptr, nullptr);
  }
};

TEST_F(RenderPicture, StrokesWithHandlesOverAFrameAsTheGoldenPicture) {
  if (!installFont()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  // A setting of 3 gives a solid stroke nine passes in mode 2, against one pass at a setting of 1.
  paintGeometryAntialiasNumeric.Value = 3;
  paintGeometryPick = 0;
  // The pattern 0x1111 lights one pixel in four for lines drawn in style 1.
  deflinestyle(1, 0x1111);
  frame();

  Points rect("rect", 0, {30, 150, 110, 215});
  rect.box(30, 150, 110, 215);
  rect->draw_type1 = 0;
  medium(230, 120, 40);
  draw(rect.get());

  Points curve("curve", 5, {150, 160, 200, 215, 250, 170, 290, 200});
  curve->point_interp = 3;
  curve->draw_type1 = 1;
  ChSetValue(curve->chWireWidth, 3);
  float* l = curve.array(&curve->left_tangent_data_points);
  float* rt = curve.array(&curve->right_tangent_data_points);
  float* a = curve.array(&curve->auto_continuity_tangent_data_points);
  const auto* p = static_cast<const float*>(curve->data_points);
  for (int32_t i = 0; i < curve->pointCount; ++i) {
    // Tangent ends are absolute positions, not offsets. Point 0 at (150, 160) gets (132, 172) and
    // (168, 148), a sloping tangent; point 1 at (200, 215) gets (182, 215) and (218, 215), a level
    // one.
    l[i * 2] = p[i * 2] - 18, l[i * 2 + 1] = p[i * 2 + 1] + (i % 2 ? 0 : 12);
    rt[i * 2] = p[i * 2] + 18, rt[i * 2 + 1] = p[i * 2 + 1] - (i % 2 ? 0 : 12);
    // Only the first float of each pair is set, 0 for even points and 1 for odd ones; the second
    // stays zero from the allocation.
    a[i * 2] = float(i % 2);
  }
  // Wide enough for the tangent ends too, which run from x 132 to 308. The centre set next is the
  // middle of this box: (130 + 310) / 2 = 220 and (140 + 230) / 2 = 185.
  curve.box(130, 140, 310, 230);
  ChSetValue(curve->chCX, 220), ChSetValue(curve->chCY, 185);
  medium(250, 250, 250);
  draw(curve.get());

  Points text("text", 7, {160, 70});
  text->draw_type1 = 0;
  std::strcpy(text->text_string, "AVWAY to");
  std::strcpy(text->text_font, "Helvetica");
  ChSetValue(text->chTextSize, 44);
  text.box(40, 40, 280, 100);
  ChSetValue(text->chCX, 160), ChSetValue(text->chCY, 70);
  medium(250, 230, 60);
  draw(text.get());
  // The outline is made during the draw, so a null here means the text never got its shape, and
  // the test stops before comparing pictures.
  ASSERT_NE(text->textOutline, nullptr);

  // Handles come after all three strokes, otherwise a later stroke could cover them.
  p_paintDrawStrokePoints(curve.get(), 0);
  p_paintDrawStrokeTangentPoints(curve.get());
  p_paintDrawStrokePoints(text.get(), 0);
  p_paintDrawSelectedBox(text.get());
  p_paintDrawStrokePoints(rect.get(), 0);
  swapbuffers();

  const std::string shot = std::string(ZELKO_TEST_TMP) + "/render_strokes.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/paint/golden/render_strokes.png";
  EXPECT_TRUE(MatchesGolden(shot, golden));
}

}  // namespace
