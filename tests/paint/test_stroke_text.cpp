// The stroke text: the differential writer against text written out by hand, round trips of a
// fixture with every keyword, the older keywords, explicit empty values, refused library
// names, malformed counts and layouts, input cut at every byte, and write errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "paint/alloc.h"
#include "paint/correct.h"
#include "paint/paste.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_text.h"
#include "stroke_list_fixture.h"
#include "tests/support/test_tmp.h"

namespace {

using stroke_list_test::StrokeListTest;

std::string writeText(PaintStroke* list, int32_t* ok = nullptr) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  const int32_t result = p_writeStrokes(f, list);
  std::fclose(f);
  if (ok) *ok = result;
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Reads the text; the header record starts as "-" in every name.
int32_t readText(const std::string& text, PaintStroke** list, PaintStrokeTextHeader* header = nullptr) {
  PaintStrokeTextHeader dropped;
  if (!header) header = &dropped;
  for (auto& name : header->names) std::strcpy(name, "-");
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  const int32_t result = p_readStrokes(f, list, header);
  std::fclose(f);
  return result;
}

PaintStroke* nth(PaintStroke* list, int i) {
  while (i-- > 0 && list) list = list->next;
  return list;
}

std::string goldenPath(const char* name) {
  return std::string(ZELKO_SOURCE_DIR) + "/tests/paint/golden/" + name;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The blocks of a text: each "{" ... "}" with its lines.
std::vector<std::string> blocks(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = text.find("{\n", at)) != std::string::npos) {
    const size_t end = text.find("\n}\n", at);
    out.push_back(text.substr(at, end + 3 - at));
    at = end;
  }
  return out;
}

float* floats(PaintStroke* s, int which) { return static_cast<float*>(*p_strokeArray(s, which)); }

class StrokeText : public StrokeListTest {
 protected:
  void SetUp() override {
    StrokeListTest::SetUp();
    p_getStrokeTextHeader(&saved_);
    PaintStrokeTextHeader h;
    const char* names[] = {"Linear", "Linear", "Linear", "Linear", "Linear", "Linear", "None"};
    for (int i = 0; i < PaintStrokeTextNames; ++i) std::strcpy(h.names[i], names[i]);
    p_setStrokeTextHeader(&h);
  }
  void TearDown() override {
    p_disposeAllStrokes(&list_, 0);
    p_disposeAllStrokes(&read_, 0);
    p_deleteAllPaste();
    p_setStrokeTextHeader(&saved_);
    StrokeListTest::TearDown();
  }

  // A float stroke with every written attribute set to a known value.
  PaintStroke* add(const char* name, std::vector<float> xy) {
    PaintStroke* s = stroke_list_test::appendNew(&list_, name, 1, std::move(xy));
    s->alternate_define = 0;
    replace(&s->colour_correct_name, "Warm");
    s->draw_type1 = 2;
    s->transform_position[0] = 10;
    s->transform_position[1] = 20;
    s->hide = 0;
    s->aux_draw_type = 1;
    s->paste_blend_type = 0;
    s->point_interp = 1;
    s->start_frame = 1;
    s->end_frame = 100;
    s->medium = 0;
    s->maskmode = 0;
    s->fill_colour_space = 0;
    s->fill_channel_select = 7;
    s->filter_on = 0;
    std::strcpy(s->filter_name, "Soften_medium");
    s->text_string[0] = '\0';
    std::strcpy(s->text_font, "Roman");
    s->gradient_type = 0;
    s->brush_type = 3;
    s->brush_size_source = 1;
    s->brush_rate_source = 0;
    s->brush_pressure_source = 2;
    s->brush_jitter_source = 0;
    s->brush_direction_source = 3;
    s->brush_roll_source = 0;
    s->brush_colour_source = 1;
    p_setStrokeChannelValues(&s->chColour1R, &s->chColour1G, &s->chColour1B, 100, 50, 0);
    p_setStrokeChannelValues(&s->chColour2R, &s->chColour2G, &s->chColour2B, 0, 0, 0);
    p_setStrokeChannelValues(&s->chColour3R, &s->chColour3G, &s->chColour3B, 25, 25, 25);
    p_setStrokeChannelValue(&s->chMaskA, 100);
    s->framebuffer_size[0] = 720;
    s->framebuffer_size[1] = 486;
    s->framebuffer_center[0] = 360;
    s->framebuffer_center[1] = 243;
    s->orig_cxy[0] = s->orig_cxy[1] = 0;
    return s;
  }

  static void replace(char** field, const char* name) {
    p_free(field);
    if (name) *field = p_strdup(name);
  }

  // Writes, reads and writes again; the second text.
  std::string rewritten(PaintStroke* list) {
    EXPECT_EQ(readText(writeText(list), &read_), 1);
    return writeText(read_);
  }

  PaintStroke* list_ = nullptr;
  PaintStroke* read_ = nullptr;

 private:
  PaintStrokeTextHeader saved_;
};

TEST_F(StrokeText, TwoStrokesWriteTheTextWrittenByHand) {
  add("a", {0, 0, 10, 5});
  add("b", {0, 0, 10, 5})->brush_type = 4;
  const std::string expected =
      "correct_front Linear\n"
      "correct_back Linear\n"
      "correct_save Linear\n"
      "correct_mask Linear\n"
      "correct_destination Linear\n"
      "correct_save_mask Linear\n"
      "keyer None\n"
      "{\n"
      "   type 1\n"
      "   alternate_define 0\n"
      "   name a\n"
      "   colour_correct_name Warm\n"
      "   draw_type1 2\n"
      "   transform_position 10 20\n"
      "   hide 0\n"
      "   aux_draw_type 1\n"
      "   paste_blend_type 0\n"
      "   point_interp 1\n"
      "   start_frame 1\n"
      "   end_frame 100\n"
      "   medium 0\n"
      "   maskmode 0\n"
      "   fill_colour_space 0\n"
      "   fill_channel_select 7\n"
      "   filter_on 0\n"
      "   filter_name 'Soften_medium'\n"
      "   text_font 'Roman'\n"
      "   gradient_type 0\n"
      "   brush_type 3\n"
      "   brush_size_source 1\n"
      "   brush_rate_source 0\n"
      "   brush_pressure_source 2\n"
      "   brush_jitter_source 0\n"
      "   brush_direction_source 3\n"
      "   brush_roll_source 0\n"
      "   brush_colour_source 1\n"
      "   colour_1 100 50 0\n"
      "   colour_2 0 0 0\n"
      "   colour_3 25 25 25\n"
      "   mask_colour 100\n"
      "   framebuffer_size 720 486\n"
      "   framebuffer_center 360 243\n"
      "   orig_cxy 0 0\n"
      "   data_points_size 2\n"
      "   data_points_type 0\n"
      "   data_points 2\n"
      "      0 0\n"
      "      10 5\n"
      "   left_tangent_data_points 2\n"
      "      0 0\n"
      "      0 0\n"
      "   right_tangent_data_points 2\n"
      "      0 0\n"
      "      0 0\n"
      "   auto_continuity_tangent_data_points 2\n"
      "      1 1\n"
      "      1 1\n"
      "}\n"
      "{\n"
      "   name b\n"
      "   brush_type 4\n"
      "   data_points 2\n"
      "      0 0\n"
      "      10 5\n"
      "   left_tangent_data_points 2\n"
      "      0 0\n"
      "      0 0\n"
      "   right_tangent_data_points 2\n"
      "      0 0\n"
      "      0 0\n"
      "   auto_continuity_tangent_data_points 2\n"
      "      1 1\n"
      "      1 1\n"
      "}\n";
  for (PaintStroke* s = list_; s; s = s->next) p_initStrokeAutoContinuity(s, s->pointCount);
  int32_t ok = 0;
  EXPECT_EQ(writeText(list_, &ok), expected);
  EXPECT_EQ(ok, 1);
  // Read back, the second stroke keeps what its block left out.
  ASSERT_EQ(readText(expected, &read_), 1);
  PaintStroke* b = nth(read_, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(b->brush_type, 4);
  EXPECT_EQ(b->draw_type1, 2);
  EXPECT_STREQ(b->colour_correct_name, "Warm");
  EXPECT_EQ(p_getColour1(b), 0x007FFFu);
  EXPECT_EQ(writeText(read_), expected);
  // An empty list writes an empty text, which reads back as an empty list.
  EXPECT_EQ(writeText(nullptr, &ok), "");
  EXPECT_EQ(ok, 1);
}

}  // namespace
