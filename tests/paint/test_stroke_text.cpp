// The stroke text: the differential writer against text written out by hand, round trips of a
// fixture with every keyword, the older keywords, explicit empty values, refused library
// names, malformed counts and layouts, values that are no finite numbers, input cut at every
// byte, and write errors.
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

// Goes through a memory stream so the text can be compared as a string. A null list is allowed,
// and the writer's result goes to ok when the caller asks for it.
std::string writeText(PaintStroke* list, int32_t* ok = nullptr) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  const int32_t result = p_writeStrokes(f, list);
  // The buffer and its size are final only once the stream is closed. The buffer then belongs to
  // this function, which copies it into the string before freeing it.
  std::fclose(f);
  if (ok) *ok = result;
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Reads the text; the header record starts as "-" in every name.
int32_t readText(const std::string& text, PaintStroke** list, PaintStrokeTextHeader* header = nullptr) {
  // Takes the header names when the caller passes no record of its own, so the reader gets a
  // record on every path through this helper.
  PaintStrokeTextHeader dropped;
  if (!header) header = &dropped;
  // The mark "-" lets a test tell a name the reader stored from one it left alone, as the refused
  // library names must be.
  for (auto& name : header->names) std::strcpy(name, "-");
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  // The stream is written first and then read, and C requires a reposition between the two.
  // Without it the reader would also start at the end of the text.
  std::rewind(f);
  const int32_t result = p_readStrokes(f, list, header);
  std::fclose(f);
  return result;
}

// The index counts from 0, so nth(list, 1) is the second stroke. The loop tests the pointer before
// stepping, so a list that is too short gives null rather than a crash, and callers assert on that
// where it matters.
PaintStroke* nth(PaintStroke* list, int i) {
  while (i-- > 0 && list) list = list->next;
  return list;
}

std::string goldenPath(const char* name) {
  return std::string(ZELKO_SOURCE_DIR) + "/tests/paint/golden/" + name;
}

// Binary mode keeps the bytes as they are for the byte-for-byte comparison. A file that can't be
// opened gives an empty string, so callers see a failed comparison or size check, not an error
// here.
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
  // A block runs from "{\n" to "\n}\n"; the 3 takes in the line break, the brace and the break
  // after it. The next search starts at the end of this block. Each opening must have its closing
  // line, so this is for text from the writer, not for cut input.
  while ((at = text.find("{\n", at)) != std::string::npos) {
    const size_t end = text.find("\n}\n", at);
    out.push_back(text.substr(at, end + 3 - at));
    at = end;
  }
  return out;
}

// The numbers are 0 for the points, 1 for the left tangents, 2 for the right tangents and 3 for
// the continuity flags. The array function returns the address of the stroke's pointer, hence the
// extra dereference. Use it only on strokes with float points; with no points the result is null.
float* floats(PaintStroke* s, int which) { return static_cast<float*>(*p_strokeArray(s, which)); }

// Gives each test two lists to fill and a known set of header names. Those names are global to the
// paint module, so they are saved before the test and put back after it.
class StrokeText : public StrokeListTest {
 protected:
  void SetUp() override {
    StrokeListTest::SetUp();
    // Must come before the names are set below, or the values to restore would be lost.
    p_getStrokeTextHeader(&saved_);
    PaintStrokeTextHeader h;
    // The order is that of the header lines: index 0 is correct_front and index 6 is keyer. With
    // fixed names the first seven lines of a written text are the same in each test.
    const char* names[] = {"Linear", "Linear", "Linear", "Linear", "Linear", "Linear", "None"};
    for (int i = 0; i < PaintStrokeTextNames; ++i) std::strcpy(h.names[i], names[i]);
    p_setStrokeTextHeader(&h);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body at once, but this still runs, so strokes kept in the
    // two members are freed on that path too. Lists held in local variables have to be disposed by
    // the test itself.
    p_disposeAllStrokes(&list_, 0);
    p_disposeAllStrokes(&read_, 0);
    p_deleteAllPaste();
    p_setStrokeTextHeader(&saved_);
    StrokeListTest::TearDown();
  }

  // A float stroke with every written attribute set to a known value.
  PaintStroke* add(const char* name, std::vector<float> xy) {
    // The coordinates are x and y pairs, so {0, 0, 10, 5} makes two points. The attributes are set
    // after the stroke is appended and replace whatever it was created with.
    PaintStroke* s = stroke_list_test::appendNew(&list_, name, 1, std::move(xy));
    known(s);
    return s;
  }
  // The writer leaves out what equals the stroke before. Giving each stroke the same values means
  // that a second block holds only its name, its points and what a test changes on purpose. A new
  // written attribute belongs here too, or its value would depend on how strokes are created.
  static void known(PaintStroke* s) {
    s->type = 1;
    s->alternate_define = 0;
    // This name is a separate allocation owned by the stroke, so it is replaced by a duplicate.
    // The filter name, text and font are arrays inside the stroke and are copied in place.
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
    // Channel values are percentages, written to the text as 100 50 0.
    p_setStrokeChannelValues(&s->chColour1R, &s->chColour1G, &s->chColour1B, 100, 50, 0);
    p_setStrokeChannelValues(&s->chColour2R, &s->chColour2G, &s->chColour2B, 0, 0, 0);
    p_setStrokeChannelValues(&s->chColour3R, &s->chColour3G, &s->chColour3B, 25, 25, 25);
    p_setStrokeChannelValue(&s->chMaskA, 100);
    s->framebuffer_size[0] = 720;
    s->framebuffer_size[1] = 486;
    s->framebuffer_center[0] = 360;
    s->framebuffer_center[1] = 243;
    s->orig_cxy[0] = s->orig_cxy[1] = 0;
  }

  // Frees the old name before storing a copy of the new one. A null name only frees, which leaves
  // the stroke without that name.
  static void replace(char** field, const char* name) {
    p_free(field);
    if (name) *field = p_strdup(name);
  }

  // Writes, reads and writes again; the second text.
  std::string rewritten(PaintStroke* list) {
    // EXPECT is needed here because ASSERT can't be used in a function that returns a value. The
    // strokes read go to read_, where the test can inspect them and TearDown frees them.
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
  // The known value is 3, so 4 makes brush_type the one attribute line in the second block. The
  // name and the four point arrays are written there as well, although both strokes have the same
  // points.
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
      "   shape_interp 0\n"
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
  // New strokes have continuity flags of 0, while the text above expects "1 1" for each point. The
  // flags are therefore set for the whole point count before writing.
  for (PaintStroke* s = list_; s; s = s->next) p_initStrokeAutoContinuity(s, s->pointCount);
  int32_t ok = 0;
  EXPECT_EQ(writeText(list_, &ok), expected);
  EXPECT_EQ(ok, 1);
  // Read back, the second stroke keeps what its block left out.
  ASSERT_EQ(readText(expected, &read_), 1);
  // The block of b has no draw_type1, colour or correction lines. The values checked below can
  // only come from the copy of stroke a that the reader starts b with.
  PaintStroke* b = nth(read_, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(b->brush_type, 4);
  EXPECT_EQ(b->draw_type1, 2);
  EXPECT_STREQ(b->colour_correct_name, "Warm");
  // The packed colour holds red in the low byte: 100 percent is FF, 50 percent is cut from 127.5
  // to 127, which is 7F, and blue is 00.
  EXPECT_EQ(p_getColour1(b), 0x007FFFu);
  EXPECT_EQ(writeText(read_), expected);
  // An empty list writes an empty text, which reads back as an empty list.
  EXPECT_EQ(writeText(nullptr, &ok), "");
  EXPECT_EQ(ok, 1);
}

// The text of 1024 characters with quotes and line breaks.
std::string longText() {
  std::string text;
  // Step 0 adds a quote and a line break, steps 1 to 4 add "ab", step 5 adds a quoted x, and step
  // 7 adds a quote and a break again. At 35 both tests hold and the first wins. The quotes prove
  // that the reader goes by the length in the text_string line and not by the closing quote.
  for (int i = 0; text.size() < 1024; ++i) text += i % 7 == 0 ? "'\n" : i % 5 == 0 ? " \"x\" " : "ab";
  // The last piece can run past the end, so the text is cut to exactly 1024 characters, the most
  // the reader keeps.
  text.resize(1024);
  return text;
}

// Three strokes that carry every keyword the writer writes, a recorded 16-bit stroke, named and
// unnamed shapes, and a stroke that clears the points, names and text of the one before.
class StrokeTextFixture : public StrokeText {
 protected:
  // Returns nothing because ASSERT needs a void function. A failure here ends only this function,
  // and the calling test goes on with the strokes built so far.
  void build() {
    PaintPaste* paste = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "cut1");
    ASSERT_NE(paste, nullptr);
    // The stroke below names this paste, and its block carries the paste's sequence lines. They
    // are expected to read back as 1, 3 and 9.
    p_setPasteSequenceStartEnd(paste, 3, 9);

    // Three points, so each float array of this stroke has six values. The fractions and the
    // negative value make the number format part of the comparison.
    PaintStroke* a = add("first", {0, 0, 10, 5, 20.25f, -7.5f});
    replace(&a->paste_prefix_name, "geo");
    replace(&a->paste_name, "cut1");
    a->hide = 1;
    // The clone values below are written only for a stroke of medium 1.
    a->medium = 1;
    a->clone[0] = 1.5f;
    a->clone[1] = -2;
    a->clone[2] = 3;
    a->clone[3] = 4;
    a->filter_on = 1;
    std::strcpy(a->filter_name, "Soften medium");
    std::snprintf(a->text_string, sizeof a->text_string, "%s", longText().c_str());
    a->gradient_type = 2;
    a->orig_cxy[0] = 5;
    a->orig_cxy[1] = 2.5f;
    // Left tangents run from 0.5 to 5.5 and right tangents count down to -5, so swapped arrays or
    // shifted values would show in the text.
    for (int i = 0; i < 6; ++i) floats(a, 1)[i] = float(i) + 0.5f;
    for (int i = 0; i < 6; ++i) floats(a, 2)[i] = -float(i);
    // There are two flags for each point, so point i has entries 2i and 2i+1. Setting 0, 1 and 5
    // gives 1 1, 0 0 and 0 1, the same six values the test later expects from the reader.
    float* flags = floats(a, 3);
    flags[0] = flags[1] = 1;  // point 0 automatic, point 1 not, point 2 mode only
    flags[5] = 1;
    a->shape_interp = 1;
    p_addShape(a, 1);
    p_addShape(a, 12.5f);
    ASSERT_EQ(a->shapeCount, 2);
    // The first shape gets a name and the second loses its own, so the text has to keep the two
    // cases apart. The values changed below also make the second shape differ from the first.
    replace(&a->shapes->name, "open");
    p_free(&a->shapes->next->name);
    static_cast<float*>(a->shapes->next->data_points)[0] = 99;
    static_cast<float*>(a->shapes->next->left_tangent_data_points)[1] = 3;

    // The last two arguments give four values for each point and the 16-bit point type. The known
    // attributes set next don't touch this layout.
    PaintStroke* r = p_createStroke(0, 0, 0, 0, 0, 0, "rec", nullptr, "Warm", nullptr, 4, 1);
    ASSERT_NE(r, nullptr);
    known(r);
    r->type = 0;
    // The last point is 16, -4, 50, 360. Its fourth value is at index 4 * 4 + 3 = 19, which the
    // test reads back.
    for (int16_t i = 0; i < 5; ++i) p_addStrokeShortPoint(r, int16_t(i * 4), int16_t(-i), 50, int16_t(i * 90));
    r->start_frame = 1;
    r->end_frame = 100;
    p_appendStroke(&list_, r);

    // Comes after strokes that have points and a correction name. Each block starts as a copy of
    // the stroke before, so the writer must state these empty values, or the reader would keep the
    // old ones.
    PaintStroke* e = add("empty", {});
    e->type = 3;
    p_free(&e->colour_correct_name);
    e->text_string[0] = '\0';
  }
};

TEST_F(StrokeTextFixture, EveryKeywordReadsAndWritesBackByteForByte) {
  build();
  // The text compared is the one written after a read, so a loss in either the reader or the
  // writer changes it.
  const std::string text = rewritten(list_);
  const std::string path = goldenPath("stroke_text.txt");
  // With the variable set, the file is replaced by the current text and the comparison below can't
  // fail. Inspect the changed file before keeping it.
  if (std::getenv("ZELKO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
  const std::string golden = fileText(path);
  EXPECT_EQ(text, golden);
  // Every keyword of the writer is in it.
  for (const char* k :
       {"type", "alternate_define", "name", "paste_prefix_name", "paste_name", "paste_sequence",
        "paste_sequence_start", "paste_sequence_end", "colour_correct_name", "draw_type1",
        "transform_position", "hide", "aux_draw_type", "paste_blend_type", "point_interp",
        "start_frame", "end_frame", "medium", "maskmode", "fill_colour_space",
        "fill_channel_select", "filter_on", "filter_name", "text_string", "text_font",
        "gradient_type", "brush_type", "brush_size_source", "brush_rate_source",
        "brush_pressure_source", "brush_jitter_source", "brush_direction_source",
        "brush_roll_source", "brush_colour_source", "colour_1", "colour_2", "colour_3",
        "mask_colour", "clone", "framebuffer_size", "framebuffer_center", "orig_cxy",
        "data_points_size", "data_points_type", "data_points", "left_tangent_data_points",
        "right_tangent_data_points", "auto_continuity_tangent_data_points", "shape_interp",
        "shape_name", "shape_data", "shape_left_tangent_data", "shape_right_tangent_data",
        "shape_auto_continuity_tangent_data"})
    EXPECT_NE(golden.find(std::string("   ") + k + " "), std::string::npos) << k;

  // A second list, because read_ already holds the strokes from the first round trip. It is local,
  // so the test disposes it at the end.
  PaintStroke* again = nullptr;
  PaintStrokeTextHeader header;
  ASSERT_EQ(readText(golden, &again, &header), 1);
  // The text from the file must also be a fixed point: reading and writing it once more changes
  // nothing.
  EXPECT_EQ(writeText(again), golden);
  EXPECT_STREQ(header.names[6], "None");

  PaintStroke* a = again;
  EXPECT_EQ(std::string(a->text_string), longText());
  EXPECT_STREQ(a->filter_name, "Soften medium");
  EXPECT_EQ(a->paste_sequence, 1);
  EXPECT_EQ(a->paste_sequence_start, 3);
  EXPECT_EQ(a->paste_sequence_end, 9);
  // Continuity flags read from the text are kept.
  EXPECT_EQ(std::vector<float>(floats(a, 3), floats(a, 3) + 6), (std::vector<float>{1, 1, 0, 0, 0, 1}));
  ASSERT_EQ(a->shapeCount, 2);
  EXPECT_STREQ(a->shapes->name, "open");
  EXPECT_EQ(a->shapes->next->name, nullptr);
  EXPECT_EQ(a->shapes->next->frame, 12.5f);
  EXPECT_EQ(static_cast<float*>(a->shapes->next->left_tangent_data_points)[1], 3);

  PaintStroke* r = nth(again, 1);
  EXPECT_EQ(r->data_points_type, 1);
  EXPECT_EQ(r->data_points_size, 4);
  ASSERT_EQ(r->pointCount, 5);
  EXPECT_EQ(static_cast<int16_t*>(r->data_points)[4 * 4 + 3], 360);
  EXPECT_EQ(r->paste_name, nullptr);
  EXPECT_EQ(r->paste_prefix_name, nullptr);
  EXPECT_EQ(r->shapes, nullptr);  // no shape lines: no shapes, though the stroke before had some
  EXPECT_STREQ(r->text_string, "");

  PaintStroke* e = nth(again, 2);
  EXPECT_EQ(e->pointCount, 0);
  EXPECT_EQ(e->data_points, nullptr);
  EXPECT_EQ(e->colour_correct_name, nullptr);
  // The stroke before has 16-bit points. The block must therefore state the float type again,
  // although this stroke has no points.
  EXPECT_EQ(e->data_points_type, 0);
  p_disposeAllStrokes(&again, 0);
}

TEST_F(StrokeTextFixture, InputCutAtEveryByteKeepsTheStrokesRead) {
  const std::string golden = fileText(goldenPath("stroke_text.txt"));
  // A file that can't be read gives an empty string, and the loop below would then pass after one
  // round without testing anything.
  ASSERT_GT(golden.size(), 2000u);
  testing::internal::CaptureStderr();
  // Both ends count: 0 is the empty text and the full size is the uncut one.
  for (size_t n = 0; n <= golden.size(); ++n) {
    const std::string cut = golden.substr(0, n);
    PaintStroke* list = nullptr;
    const int32_t ok = readText(cut, &list);
    // A stroke for every "{" read; the header lines alone are a text, a cut keyword is not.
    const int opened = int(std::count(cut.begin(), cut.end(), '{'));
    EXPECT_EQ(p_countStrokes(list, 1), opened) << "cut at " << n;
    // Between the first byte and the first brace, the result depends on whether the cut falls
    // inside a header keyword, so only the number of strokes is tested there.
    if (n == 0 || opened > 0) {
      EXPECT_EQ(ok, 1) << "cut at " << n;
    }
    // Writing the strokes makes the writer walk each array and shape that was read. A count larger
    // than its array after a cut would show up here, above all under a memory checker.
    FILE* sink = std::fopen("/dev/null", "w");
    EXPECT_EQ(p_writeStrokes(sink, list), 1);
    std::fclose(sink);
    p_disposeAllStrokes(&list, 0);
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(StrokeText, OlderKeywordsActAsTheirTableSays) {
  struct Case {
    const char* line;
    int drawType, filterOn, selected;
  };
  // The old draw_type values map as 0 to 0, 1 to 2, 2 to 3 and 3 to 1, and numbers outside that
  // range give 0. A filter number other than 0 only turns the filter on. The opacity and
  // brush_noise_source lines are accepted and change none of the fields tested.
  const Case cases[] = {
      {"draw_type 0", 0, 0, 0},  {"draw_type 1", 2, 0, 0}, {"draw_type 2", 3, 0, 0},
      {"draw_type 3", 1, 0, 0},  {"draw_type 7", 0, 0, 0}, {"draw_type -1", 0, 0, 0},
      {"filter 5", 0, 1, 0},     {"filter 0", 0, 0, 0},    {"selected 1", 0, 0, 1},
      {"opacity 0.5", 0, 0, 0},  {"brush_noise_source 3", 0, 0, 0},
  };
  for (const Case& c : cases) {
    PaintStroke* list = nullptr;
    testing::internal::CaptureStderr();
    // The block first sets the three fields to 0, so a value found afterwards comes from the line
    // under test and not from the defaults. The brush_type line after it shows that the reader
    // took the old keyword together with its value.
    const std::string text = std::string("{\n   draw_type1 0\n   filter_on 0\n   selected 0\n   ") +
                             c.line + "\n   brush_type 9\n}\n";
    ASSERT_EQ(readText(text, &list), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.line;
    PaintStroke* s = list;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->draw_type1, c.drawType) << c.line;
    EXPECT_EQ(s->filter_on, c.filterOn) << c.line;
    EXPECT_EQ(s->selected, c.selected) << c.line;
    EXPECT_EQ(s->brush_type, 9) << c.line << ": the value is consumed";
    p_disposeAllStrokes(&list, 0);
  }
}

TEST_F(StrokeText, ShapeTangentsOfAnotherFrameOrCountStayZero) {
  // The shape is at frame 10 with two points. The left tangents name frame 11 and the right
  // tangents a count of 3, so neither belongs to it, while the continuity line matches both. The
  // values of the dropped lines must still be consumed, or brush_type would not be reached.
  const char* text =
      "{\n   shape_interp 0\n"
      "   shape_data 10 2 \n      1 2\n      3 4\n"
      "   shape_left_tangent_data 11 2 \n      5 5\n      5 5\n"
      "   shape_right_tangent_data 10 3 \n      6 6\n      6 6\n      6 6\n"
      "   shape_auto_continuity_tangent_data 10 2 \n      1 0\n      0 1\n"
      "   brush_type 7\n}\n";
  ASSERT_EQ(readText(text, &read_), 1);
  ASSERT_EQ(read_->shapeCount, 1);
  PaintShape* shape = read_->shapes;
  // Takes four floats, two for each of the two points, so the shape must have at least that many.
  auto values = [](void* a) { return std::vector<float>(static_cast<float*>(a), static_cast<float*>(a) + 4); };
  EXPECT_EQ(values(shape->data_points), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(values(shape->left_tangent_data_points), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(values(shape->right_tangent_data_points), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(values(shape->auto_continuity_tangent_data_points), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(read_->brush_type, 7);
}

TEST_F(StrokeText, ClearedPointsNamesAndTextReadBackAsWritten) {
  // A single paste, so the sequence lines of the first stroke are expected as 0, 0 and 0.
  PaintPaste* paste = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "cut2");
  ASSERT_NE(paste, nullptr);
  PaintStroke* a = add("a", {1, 2, 3, 4});
  replace(&a->paste_name, "cut2");
  replace(&a->paste_prefix_name, "geo");
  std::strcpy(a->text_string, "Hello");
  // The second stroke has no points, and its names and text are empty, while the first has all of
  // them. Each difference has to appear in the block as an explicit empty value.
  PaintStroke* b = add("b", {});
  p_free(&b->colour_correct_name);
  const std::string text = writeText(list_);
  const std::vector<std::string> block = blocks(text);
  ASSERT_EQ(block.size(), 2u);
  EXPECT_NE(block[0].find("   paste_name cut2\n   paste_sequence 0\n   paste_sequence_start 0\n"
                          "   paste_sequence_end 0\n"),
            std::string::npos);
  for (const char* line : {"   paste_prefix_name ''\n", "   paste_name ''\n", "   colour_correct_name ''\n",
                           "   text_string 0 ''\n", "   data_points 0\n"})
    EXPECT_NE(block[1].find(line), std::string::npos) << line;
  ASSERT_EQ(readText(text, &read_), 1);
  PaintStroke* r = nth(read_, 1);
  EXPECT_EQ(r->pointCount, 0);
  // The tangent and continuity arrays must go along with the points. One of them left from the
  // copied stroke would not match a point count of 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*p_strokeArray(r, i), nullptr);
  EXPECT_EQ(r->paste_name, nullptr);
  EXPECT_EQ(r->paste_prefix_name, nullptr);
  EXPECT_EQ(r->colour_correct_name, nullptr);
  EXPECT_STREQ(r->text_string, "");
  EXPECT_EQ(writeText(read_), text);

  // Text of the older writer, which leaves such lines out, reads as it always did.
  PaintStroke* older = nullptr;
  // The second block names neither paste, text nor points. Those lines being absent means
  // unchanged, unlike the explicit empty values above, so the stroke keeps all three from the
  // first.
  ASSERT_EQ(readText("{\n   paste_name cut2\n   text_string 2 'hi'\n   data_points 1\n      7 8\n}\n"
                     "{\n   brush_type 2\n}\n",
                     &older),
            1);
  PaintStroke* o = nth(older, 1);
  EXPECT_STREQ(o->paste_name, "cut2");
  EXPECT_STREQ(o->text_string, "hi");
  ASSERT_EQ(o->pointCount, 1);
  EXPECT_EQ(floats(o, 0)[1], 8);
  p_disposeAllStrokes(&older, 0);
}

TEST_F(StrokeText, LongerPointBlockAfterAShortStrokeGetsTangentsOfItsCount) {
  // The second stroke starts as a copy of one with four points and then reads nine. Its tangent
  // and flag arrays must grow from 8 to 18 values even though the text gives no matching block for
  // them.
  std::string text = "{\n   data_points 4\n      0 0\n      1 1\n      2 2\n      3 3\n"
                     "   auto_continuity_tangent_data_points 4\n      0 0\n      1 1\n      0 1\n      1 0\n}\n"
                     "{\n   data_points 9\n";
  for (int i = 0; i < 9; ++i) text += "      " + std::to_string(i) + " 1\n";
  text += "   left_tangent_data_points 4\n      5 5\n      5 5\n      5 5\n      5 5\n}\n";
  ASSERT_EQ(readText(text, &read_), 1);
  // The flags stated in the text must stay as they are. Automatic flags are filled in only where a
  // new point block comes without them, as in the second stroke.
  PaintStroke* first = read_;
  EXPECT_EQ(std::vector<float>(floats(first, 3), floats(first, 3) + 8),
            (std::vector<float>{0, 0, 1, 1, 0, 1, 1, 0}));
  PaintStroke* s = nth(read_, 1);
  ASSERT_EQ(s->pointCount, 9);
  for (int32_t i = 0; i < 18; ++i) {
    EXPECT_EQ(floats(s, 1)[i], 0) << "a tangent block of another count is dropped";
    EXPECT_EQ(floats(s, 2)[i], 0);
    EXPECT_EQ(floats(s, 3)[i], 1) << "no continuity block: automatic";
  }
  const std::string out = writeText(read_);  // under ASan: no array is shorter than the count
  EXPECT_NE(out.find("   left_tangent_data_points 9\n"), std::string::npos);
}

TEST_F(StrokeText, NamesThatLeaveTheirLibraryAreRefused) {
  // The forms refused are a step to the parent, an absolute path, a colon, a leading dot, and a
  // parent step in the middle of a path.
  for (const char* bad : {"../x", "/etc/passwd", "host:x", ".hidden", "a/../../b"}) {
    // The bad name is used in one header line and five stroke lines. The keyer and brush_type
    // lines are valid and show that the reader goes on after each refusal.
    const std::string text = std::string("correct_front ") + bad + "\nkeyer Chroma\n{\n   paste_name " + bad +
                             "\n   paste_prefix_name " + bad + "\n   colour_correct_name " + bad +
                             "\n   filter_name '" + bad + "'\n   text_font '" + bad +
                             "'\n   brush_type 5\n}\n";
    PaintStroke* list = nullptr;
    PaintStrokeTextHeader header;
    testing::internal::CaptureStderr();
    ASSERT_EQ(readText(text, &list, &header), 1) << bad;
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(list, nullptr) << bad << ": the stroke is kept";
    EXPECT_EQ(list->paste_name, nullptr);
    EXPECT_EQ(list->paste_prefix_name, nullptr);
    EXPECT_EQ(list->colour_correct_name, nullptr);
    EXPECT_STREQ(list->filter_name, "");
    EXPECT_STREQ(list->text_font, "");
    EXPECT_EQ(list->brush_type, 5);
    // A refused header name is not stored, so the mark set before reading is still there.
    EXPECT_STREQ(header.names[0], "-") << bad;
    EXPECT_STREQ(header.names[6], "Chroma");
    for (const char* k : {"correct_front", "paste_name", "paste_prefix_name", "colour_correct_name",
                          "filter_name", "text_font"})
      EXPECT_NE(err.find(std::string(k) + " " + bad), std::string::npos) << k << " " << bad;
    p_disposeAllStrokes(&list, 0);
  }
  // The header goes to the record only; the paint module's names stay until the caller sets them.
  EXPECT_STREQ(paintKeyName, "None");
}

// A name holding white space is written as one token, '_' for each white-space character, so
// that the words after the first are never read as keywords ("}" would end the block).
TEST_F(StrokeText, NamesWithWhiteSpaceAreWrittenAsOneToken) {
  PaintStrokeTextHeader h;
  // Fills all seven names first, so that changing two of them leaves the others valid when the
  // record is set again.
  p_getStrokeTextHeader(&h);
  std::strcpy(h.names[0], "Warm front");
  std::strcpy(h.names[6], "key\tsoft");
  p_setStrokeTextHeader(&h);
  // The paste is registered under the name with the space, as the strokes hold it. Only the
  // written text has the underscore.
  PaintPaste* paste = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "my cut");
  ASSERT_NE(paste, nullptr);
  PaintStroke* a = add("a }", {1, 2, 3, 4});
  replace(&a->paste_prefix_name, "High End");
  replace(&a->paste_name, "my cut");
  // A vertical tab here, a tab in the keyer name and a line break in the shape name: each counts
  // as white space and would split a token on reading.
  replace(&a->colour_correct_name, "Warm\vtone");
  p_addShape(a, 1);
  ASSERT_NE(a->shapes, nullptr);
  replace(&a->shapes->name, "open\nshape");
  PaintStroke* second = add("b", {5, 6});
  second->brush_type = 4;
  replace(&second->paste_name, "my cut");
  const std::string text = writeText(list_);
  for (const char* line : {"correct_front Warm_front\n", "keyer key_soft\n", "   name a_}\n",
                           "   paste_prefix_name High_End\n", "   paste_name my_cut\n",
                           "   colour_correct_name Warm_tone\n", "   shape_name open_shape\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  PaintStrokeTextHeader header;
  testing::internal::CaptureStderr();
  ASSERT_EQ(readText(text, &read_, &header), 1);
  // Silence matters here: a word left over from a split name would be reported as an unknown
  // token.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(header.names[0], "Warm_front");
  EXPECT_STREQ(header.names[6], "key_soft");
  ASSERT_EQ(p_countStrokes(read_, 1), 2);
  EXPECT_STREQ(read_->name, "a_}");
  EXPECT_STREQ(read_->paste_prefix_name, "High_End");
  EXPECT_STREQ(read_->paste_name, "my_cut");
  EXPECT_STREQ(read_->colour_correct_name, "Warm_tone");
  ASSERT_NE(read_->shapes, nullptr);
  EXPECT_STREQ(read_->shapes->name, "open_shape");
  PaintStroke* b = nth(read_, 1);
  EXPECT_STREQ(b->name, "b");
  EXPECT_EQ(b->brush_type, 4);
  EXPECT_EQ(b->pointCount, 1);
  EXPECT_STREQ(b->paste_name, "my_cut") << "the next stroke copies the name read";
  // The names in memory stay as they were.
  EXPECT_STREQ(a->paste_name, "my cut");
  EXPECT_STREQ(paintCorrectFrontName, "Warm front");
}

TEST_F(StrokeText, MalformedCountsAndLayoutsAreBounded) {
  // Longer than the 199 characters a stroke name keeps; the rest must be dropped without becoming
  // another token.
  const std::string longName(500, 'n');
  // Four blocks in one text. Each starts as a copy of the one before, so a bad layout or count
  // that was kept would also carry over into the later strokes.
  const std::string text =
      "{\n   text_string -5 'data_points 3 skipped' brush_type 4\n"
      "   name " + longName + "\n"
      "   data_points_size 1\n   data_points 1\n      1 1\n"
      "}\n{\n   data_points_size 3\n   data_points_type 1\n   data_points 1\n      7 8\n}\n"
      "{\n   data_points_type 2\n   data_points_size 4\n   data_points_type 1\n"
      "   data_points 2000000000\n      1 2 3 4\n}\n"
      "{\n   data_points_type 0\n   data_points_size 2\n   text_string 1030 '" + std::string(1030, 't') +
      "'\n   brush_type 6\n}\n";
  testing::internal::CaptureStderr();
  ASSERT_EQ(readText(text, &read_), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(p_countStrokes(read_, 1), 4);
  PaintStroke* a = read_;
  // The length of -5 gives no text, yet the whole quoted part is skipped. Otherwise the
  // data_points inside the quotes would be read as a keyword.
  EXPECT_STREQ(a->text_string, "");
  EXPECT_EQ(a->brush_type, 4);
  EXPECT_EQ(std::strlen(a->name), 199u);
  EXPECT_EQ(a->data_points_size, 2) << "size 1 refused";
  EXPECT_EQ(a->pointCount, 1);
  PaintStroke* b = nth(read_, 1);
  EXPECT_EQ(b->data_points_size, 2) << "size 3 with 16-bit points refused";
  EXPECT_EQ(b->data_points_type, 0);
  EXPECT_EQ(floats(b, 0)[0], 7);
  PaintStroke* c = nth(read_, 2);
  EXPECT_EQ(c->data_points_size, 4);
  EXPECT_EQ(c->data_points_type, 1);
  // The announced count is first limited to 262144. The block holds the four values of one point,
  // so one point remains.
  EXPECT_EQ(c->pointCount, 1) << "the count is capped, then cut to the point the text holds";
  EXPECT_EQ(static_cast<int16_t*>(c->data_points)[3], 4);
  PaintStroke* d = nth(read_, 3);
  EXPECT_EQ(d->data_points_type, 0);
  // This stroke begins with the 16-bit point copied from the one before. Its block changes the
  // layout to two floats and gives no new points, so the copied one is dropped.
  EXPECT_EQ(d->pointCount, 0) << "points of another layout are not kept";
  // The text is cut to 1024 characters, but all 1030 are consumed. The six left over would
  // otherwise be taken for a token before brush_type.
  EXPECT_EQ(std::string(d->text_string), std::string(1024, 't'));
  EXPECT_EQ(d->brush_type, 6);
  EXPECT_NE(err.find("readStrokes: text string too long 1030 > 1024\n"), std::string::npos);
  EXPECT_NE(err.find("point count 2000000000 > 262144"), std::string::npos);
  EXPECT_NE(err.find("point size 1 with point type 0 refused"), std::string::npos);
  EXPECT_NE(err.find("point size 3 with point type 1 refused"), std::string::npos);
  // No part of the malformed values was taken for a keyword, so the reader stayed in step through
  // all four blocks.
  EXPECT_EQ(err.find("unknown"), std::string::npos) << err;
}

// A block keeps the complete points its text holds: a count the values do not back gives no
// points at the origin (a few bytes could announce half a million), with an error.
TEST_F(StrokeText, CountsBeyondTheValuesInTheTextKeepThePointsPresent) {
  struct Case {
    const char* what;
    std::string block;
    // The expected counts of the stroke's own points, of the points in its first shape, and of its
    // shapes.
    int32_t points, shapePoints, shapes;
    bool error;
  };
  // In the half-point case three values are present: 1 and 2 make a point, and the lone 3 is
  // dropped. The same rule holds for shapes, where a shape left with no complete point is not made
  // at all.
  const Case cases[] = {
      {"every value there", "   data_points 2\n      1 2\n      3 4\n", 2, 0, 0, false},
      {"a keyword after one point", "   data_points 400000\n      1 2\n   brush_type 3\n", 1, 0, 0, true},
      {"half a point", "   data_points 3\n      1 2\n      3\n   brush_type 3\n", 1, 0, 0, true},
      {"no values", "   data_points 464255\n   brush_type 3\n", 0, 0, 0, true},
      {"a shape with its values", "   shape_data 4 2 \n      1 2\n      3 4\n", 0, 2, 1, false},
      {"a shape short of values", "   shape_data 4 9000 \n      1 2\n   brush_type 3\n", 0, 1, 1, true},
      {"a shape of no values", "   shape_data 4 9000 \n   brush_type 3\n", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    PaintStroke* list = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_EQ(readText("{\n   data_points_size 2\n" + c.block + "}\n", &list), 1) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(list, nullptr) << c.what;
    EXPECT_EQ(list->pointCount, c.points) << c.what;
    if (c.points > 0) {
      // The second value of the first point is 2 in each case that keeps a stroke point.
      EXPECT_EQ(floats(list, 0)[1], 2) << c.what;
    }
    EXPECT_EQ(list->shapeCount, c.shapes) << c.what;
    if (c.shapes > 0) {
      ASSERT_NE(list->shapes, nullptr) << c.what;
      EXPECT_EQ(list->shapes->pointCount, c.shapePoints) << c.what;
    } else {
      EXPECT_EQ(list->shapes, nullptr) << c.what;
    }
    if (c.block.find("brush_type") != std::string::npos) {
      EXPECT_EQ(list->brush_type, 3) << c.what << ": the keyword after the values is read";
    }
    // Compares both ways: a short block must report the error, and a complete one must not.
    EXPECT_EQ(err.find("points in the text") != std::string::npos, c.error) << c.what << ": " << err;
    // What is kept writes and reads back as it is.
    const std::string written = writeText(list);
    PaintStroke* again = nullptr;
    ASSERT_EQ(readText(written, &again), 1) << c.what;
    EXPECT_EQ(writeText(again), written) << c.what;
    p_disposeAllStrokes(&again, 0);
    p_disposeAllStrokes(&list, 0);
  }
}

// A value that is no finite number (nan, inf, or one too large for a float) is refused as a
// word is: the stroke reads as it would without it, and the reader reports the tokens it did
// not take. A large finite value is kept.
TEST_F(StrokeText, ValuesThatAreNoFiniteNumbersAreRefused) {
  struct Case {
    const char* lines;
    const char* without;  // the same stroke without the refused values
    const char* err;
  };
  // 1e39 is a number but is beyond the float range, which ends near 3.4e38, so it is treated like
  // inf. For the points, the refused value is the first of the second point, so one complete point
  // is left.
  const Case cases[] = {
      {"   transform_position 5 inf\n", "", "unknown stroke token inf"},
      {"   clone 1 2 3 -inf\n", "", "unknown stroke token -inf"},
      {"   colour_1 50 nan 50\n", "", "unknown stroke token nan"},
      {"   framebuffer_center 1e39 0\n", "", "unknown stroke token 1e39"},
      {"   data_points 2\n      1 2\n      NAN 4\n", "   data_points 1\n      1 2\n",
       "point count 2 with 1 points in the text"},
      {"   shape_data inf 1\n      1 2\n", "", "unknown stroke token inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    PaintStroke* list = nullptr;
    PaintStroke* expected = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_EQ(readText(std::string("{\n   data_points_size 2\n") + c.lines + "}\n", &list), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(readText(std::string("{\n   data_points_size 2\n") + c.without + "}\n", &expected), 1);
    // Comparing the written texts covers each attribute the writer knows, so a value stored before
    // the refusal would show up, such as the 5 ahead of inf.
    EXPECT_EQ(writeText(list), writeText(expected));
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    p_disposeAllStrokes(&list, 0);
    p_disposeAllStrokes(&expected, 0);
  }
  PaintStroke* list = nullptr;
  // Both values are large but within the float range, so the limit lies at what a float can hold
  // and not below it.
  ASSERT_EQ(readText("{\n   transform_position 3e38 -1e30\n}\n", &list), 1);
  EXPECT_EQ(list->transform_position[0], 3e38f);
  EXPECT_EQ(list->transform_position[1], -1e30f);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeText, ResultsOfReading) {
  struct Case {
    const char* text;
    int32_t result;
    int strokes;
    const char* err;
  };
  // The result is 1 for an empty text, for one with a known header line and for one with a stroke,
  // even beside unknown tokens. Unknown tokens alone give 0. A block that ends with the input
  // still counts as a stroke.
  const Case cases[] = {
      {"", 1, 0, ""},
      {"  \n\t", 1, 0, ""},
      {"keyer Chroma\n", 1, 0, ""},
      {"hello world\n", 0, 0, "readStrokes: Error, unknown token hello\nreadStrokes: Error, unknown token world\n"},
      {"x {\n   bogus 3\n}\n", 1, 1,
       "readStrokes: Error, unknown token x\nreadStrokes: Error, unknown stroke token bogus\n"
       "readStrokes: Error, unknown stroke token 3\n"},
      {"{\n   type x\n}", 1, 1, "readStrokes: Error, unknown stroke token x\n"},
      {"{\n   brush_type 3", 1, 1, ""},
  };
  for (const Case& c : cases) {
    PaintStroke* list = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readText(c.text, &list), c.result) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.text;
    EXPECT_EQ(p_countStrokes(list, 1), c.strokes) << c.text;
    p_disposeAllStrokes(&list, 0);
  }
  // Each block starts as a copy of the one before: the points a text may make are bounded.
  std::string copies = "{\n   data_points 262144\n";
  for (int i = 0; i < 262144; ++i) copies += "0 0\n";
  copies += "}\n";
  for (int i = 0; i < 8; ++i) copies += "{\n}\n";
  PaintStroke* list = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(readText(copies, &list), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "readStrokes: Error, more than 4194304 point values, reading stopped\n");
  EXPECT_EQ(p_countStrokes(list, 1), 8) << "the strokes read stay";
  p_disposeAllStrokes(&list, 0);
  FILE* f = std::tmpfile();
  // Without a list pointer there is nowhere to put the strokes, so the result is 0.
  EXPECT_EQ(p_readStrokes(f, nullptr, nullptr), 0);
  std::fclose(f);
}

TEST_F(StrokeText, LinesOfALaterStrokeFollowTheirConditions) {
  struct Case {
    const char* what;
    // Applied to the second of two equal strokes. The entries are lambdas without captures, which
    // convert to plain function pointers.
    void (*change)(PaintStroke*);
    const char* line;  // in the second block, or null for none but the name and points
  };
  // A position change of 0.00005 is below what the writer counts as different, while 0.001 is
  // written. Green at 49.9 and at 50 percent are 127.2 and 127.5 of 255, the same whole step, but
  // 51 percent is another. Clone values matter only for medium 1, and a change to that medium
  // writes them even when they are equal.
  const Case cases[] = {
      {"nothing", [](PaintStroke*) {}, nullptr},
      {"position by 0.00005", [](PaintStroke* s) { s->transform_position[0] += 0.00005f; }, nullptr},
      {"position by 0.001", [](PaintStroke* s) { s->transform_position[1] += 0.001f; },
       "   transform_position 10 20.001\n"},
      {"colour within a step",
       [](PaintStroke* s) { p_setStrokeChannelValue(&s->chColour1G, 49.9f); }, nullptr},
      {"colour by a step", [](PaintStroke* s) { p_setStrokeChannelValue(&s->chColour1G, 51); },
       "   colour_1 100 51 0\n"},
      {"mask by a step", [](PaintStroke* s) { p_setStrokeChannelValue(&s->chMaskA, 90); },
       "   mask_colour 90\n"},
      {"clone of another medium", [](PaintStroke* s) { s->clone[0] = 4; }, nullptr},
      {"clone medium", [](PaintStroke* s) { s->medium = 1; }, "   medium 1\n   clone 0 0 0 0\n   data_points 1"},
      {"empty filter name", [](PaintStroke* s) { s->filter_name[0] = '\0'; }, "   filter_name ''\n"},
      {"text", [](PaintStroke* s) { std::strcpy(s->text_string, "it's"); }, "   text_string 4 'it's'\n"},
  };
  for (const Case& c : cases) {
    add("a", {1, 1});
    c.change(add("b", {1, 1}));
    const std::vector<std::string> block = blocks(writeText(list_));
    ASSERT_EQ(block.size(), 2u);
    const std::string expected = "{\n   name b\n";
    if (c.line) {
      EXPECT_NE(block[1].find(c.line), std::string::npos) << c.what << "\n" << block[1];
    } else {
      // Without a changed line, the name must be the only thing between the opening brace and the
      // points.
      EXPECT_EQ(block[1].substr(0, block[1].find("   data_points ")), expected) << c.what;
    }
    p_disposeAllStrokes(&list_, 0);
  }
  // Medium 1 writes the clone line when the clone values differ.
  add("a", {1, 1})->medium = 1;
  PaintStroke* b = add("b", {1, 1});
  b->medium = 1;
  b->clone[2] = 8;
  EXPECT_NE(blocks(writeText(list_))[1].find("   clone 0 0 8 0\n"), std::string::npos);
}

// A block leaves out what equals the stroke before, and the reader takes it from its own copy of
// that stroke: it must hold what the writer compared against, also for a clone offset after a
// stroke of another medium and for the shape interpolation of a stroke without shapes.
TEST_F(StrokeText, ValuesLeftOutOfABlockReadBackAsWritten) {
  struct Case {
    const char* what;
    // Changes three strokes in a row, because the trouble cases need a middle stroke whose values
    // the text leaves out.
    void (*set)(PaintStroke* s[3]);
  };
  const Case cases[] = {
      {"clone after another medium",
       [](PaintStroke* s[3]) {
         // The middle stroke has another medium, so its 5 6 7 8 is not written and the reader's
         // copy still holds 1 2 3 4. The third stroke equals the middle one in memory but must
         // write its clone line, or it would read back as 1 2 3 4.
         const float first[4] = {1, 2, 3, 4}, other[4] = {5, 6, 7, 8};
         s[0]->medium = s[2]->medium = 1;
         std::copy(first, first + 4, s[0]->clone);
         std::copy(other, other + 4, s[1]->clone);
         std::copy(other, other + 4, s[2]->clone);
       }},
      {"clone of zeros after another medium",
       [](PaintStroke* s[3]) {
         s[0]->medium = s[2]->medium = 1;
         // The same with zeros: the reader carries the 9 past the middle stroke, so the third must
         // write its zeros.
         s[0]->clone[1] = 9;
       }},
      {"no shapes after shapes",
       [](PaintStroke* s[3]) {
         p_addShape(s[0], 1);
         // The next stroke has no shapes and another interpolation value. The reader's copy would
         // hold 2, so the value has to be stated even without shape lines.
         s[0]->shape_interp = 2;
       }},
      {"the first stroke without shapes", [](PaintStroke* s[3]) { s[0]->shape_interp = s[1]->shape_interp = 1; }},
      {"shapes after no shapes",
       [](PaintStroke* s[3]) {
         s[0]->shape_interp = s[1]->shape_interp = 1;
         p_addShape(s[1], 1);
         p_addShape(s[2], 1);
         s[2]->shape_interp = 2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PaintStroke* s[3] = {add("a", {1, 1, 2, 2}), add("b", {1, 1, 2, 2}), add("c", {1, 1, 2, 2})};
    c.set(s);
    const std::string text = writeText(list_);
    ASSERT_EQ(readText(text, &read_), 1);
    for (int i = 0; i < 3; ++i) {
      PaintStroke* r = nth(read_, i);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->medium, s[i]->medium) << i;
      // For other mediums the clone values are not in the text, so they may differ after reading.
      if (s[i]->medium == 1) {
        EXPECT_EQ(std::vector<float>(r->clone, r->clone + 4), std::vector<float>(s[i]->clone, s[i]->clone + 4))
            << i << "\n" << text;
      }
      EXPECT_EQ(r->shapeCount, s[i]->shapeCount) << i;
      EXPECT_EQ(r->shape_interp, s[i]->shape_interp) << i << "\n" << text;
    }
    p_disposeAllStrokes(&list_, 0);
    p_disposeAllStrokes(&read_, 0);
  }
}

// A filter or font name holding a quote would be cut short on reading, and one the reader
// refuses would be cleared: the check names the first of them, for the saves to refuse. Every
// other name reads back as it is.
TEST_F(StrokeText, NamesThatWouldNotReadBackAreFound) {
  struct Case {
    const char *filter, *font;  // of the second stroke
    const char* word;           // null: none found
  };
  // A quote ends the name early, so "it's" would read back as "it". When both names are bad, the
  // filter name is reported, as it is looked at first. Double quotes, spaces and empty names are
  // no obstacle.
  const Case cases[] = {
      {"it's", "Roman", "filter_name"},
      {"Soften medium", "O'Neil", "text_font"},
      {"'", "'", "filter_name"},
      {"../blur", "Roman", "filter_name"},
      {"Soften medium", ".font", "text_font"},
      {"Soften medium", "", nullptr},
      {"", "Roman", nullptr},
      {"a \"b\" c", "Roman", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " / " + c.font);
    // The first stroke has readable names, so the search has to go on to the second one to find
    // the bad name.
    add("a", {1, 1});
    PaintStroke* b = add("b", {1, 1});
    std::strcpy(b->filter_name, c.filter);
    std::strcpy(b->text_font, c.font);
    const char* word = nullptr;
    // Returns the name itself and sets word to the keyword it belongs to; null means that each
    // name reads back.
    const char* found = p_strokeNameNotReadable(list_, &word);
    testing::internal::CaptureStderr();
    const int32_t read = readText(writeText(list_), &read_);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(read, 1);
    PaintStroke* r = nth(read_, 1);
    ASSERT_NE(r, nullptr);
    // Compares with what a real write and read gives. The search is thus held to the reader's
    // actual behaviour in both directions, and a change to one without the other fails here.
    const bool same = std::strcmp(r->filter_name, c.filter) == 0 && std::strcmp(r->text_font, c.font) == 0;
    if (c.word) {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(word, c.word);
      EXPECT_STREQ(found, std::strcmp(c.word, "filter_name") == 0 ? c.filter : c.font);
      EXPECT_FALSE(same) << "a name found reads back otherwise";
    } else {
      EXPECT_EQ(found, nullptr) << word;
      EXPECT_TRUE(same) << r->filter_name << " / " << r->text_font;
    }
    p_disposeAllStrokes(&list_, 0);
    p_disposeAllStrokes(&read_, 0);
  }
}

TEST_F(StrokeText, AFullDeviceReportsFailure) {
  add("a", {0, 0, 1, 1});
  // On Linux this device opens normally and then fails each write for lack of space. The text is
  // short enough to sit in the stream buffer, so the writer can report failure only if it has
  // flushed before it returns.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(p_writeStrokes(full, list_), 0);
  std::fclose(full);
}

}  // namespace
