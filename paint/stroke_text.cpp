/*
 * Writes strokes as keyword text and reads them back. The writer compares each stroke with the one
 * before and leaves out unchanged settings; the reader mirrors this by starting each block as a
 * copy of the previous stroke, so a value that disappears has to be written as cleared. Tokens
 * splits the text, StrokeReader passes each keyword to strokeKeyword, and the end of a block fills
 * in arrays the text did not give. Both sides share the integer table, the array keywords and the
 * empty-name mark, so a format change must be made in both.
 */
#include "paint/stroke_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "paint/alloc.h"
#include "paint/brushset_file.h"
#include "paint/correct.h"
#include "paint/paste.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"

// Position i means the same name here, in headerGlobals() and in the header's names array, so the
// three must keep one order. The words stand in the text itself: one spelled differently is not
// recognised when read.
const char* const PaintStrokeTextHeaderKeywords[PaintStrokeTextNames] = {
    "correct_front", "correct_back",      "correct_save", "correct_mask",
    "correct_destination", "correct_save_mask", "keyer"};

namespace {

char* const* headerGlobals() {
  static char* const globals[PaintStrokeTextNames] = {
      paintCorrectFrontName, paintCorrectBackName, paintCorrectSaveName,
      paintCorrectMaskName,  paintCorrectDestName, paintCorrectMaskSaveName,
      paintKeyName};
  return globals;
}

constexpr int TokenLength = 199;
constexpr int TextLength = PaintStrokeTextSize - 1;  // 1024
// The most values one point block may hold, so that count x size stays far from overflow and a
// short file cannot ask for more than a few megabytes.
constexpr int32_t MaxBlockValues = 1 << 20;
// The most values all the arrays and shapes made while reading one text may hold: each stroke
// starts as a copy of the one before, so a few bytes of text could otherwise ask for gigabytes.
constexpr int64_t MaxTextValues = int64_t(1) << 22;
// Written where a stroke clears a name the stroke before had, and read back as no name.
constexpr const char* EmptyName = "''";

// Integer attributes: the keyword, the field read as a signed 32-bit value, and the store that
// truncates to the field's width.
struct IntField {
  const char* keyword;
  int32_t (*get)(const PaintStroke&);
  void (*set)(PaintStroke&, int32_t);
};
// The keyword is the field's name turned into a string, so renaming a field renames its keyword in
// the text as well. T should be the field's own type: 300 stored in a uint8_t field becomes 44.
// The lambdas capture nothing, which lets them convert to plain function pointers.
#define STROKE_INT(field, T)                                    \
  IntField {                                                    \
    #field, [](const PaintStroke& s) { return int32_t(s.field); }, \
        [](PaintStroke& s, int32_t v) { s.field = T(v); }       \
  }
// Having an entry makes a keyword readable but does not get it written: StrokeWriter::write names
// the ones it writes. `selected` is only read, and paste_sequence_start and paste_sequence_end are
// written from the paste library.
const IntField intFields[] = {
    STROKE_INT(type, uint8_t),
    STROKE_INT(alternate_define, uint8_t),
    STROKE_INT(paste_sequence_start, int16_t),
    STROKE_INT(paste_sequence_end, int16_t),
    STROKE_INT(draw_type1, uint8_t),
    STROKE_INT(hide, uint8_t),
    STROKE_INT(aux_draw_type, uint8_t),
    STROKE_INT(paste_blend_type, uint8_t),
    STROKE_INT(point_interp, uint8_t),
    STROKE_INT(start_frame, int32_t),
    STROKE_INT(end_frame, int32_t),
    STROKE_INT(medium, int16_t),
    STROKE_INT(maskmode, int16_t),
    STROKE_INT(fill_colour_space, uint8_t),
    STROKE_INT(fill_channel_select, uint8_t),
    STROKE_INT(filter_on, int16_t),
    STROKE_INT(gradient_type, int32_t),
    STROKE_INT(brush_type, int32_t),
    STROKE_INT(brush_size_source, int32_t),
    STROKE_INT(brush_rate_source, int32_t),
    STROKE_INT(brush_pressure_source, int32_t),
    STROKE_INT(brush_jitter_source, int32_t),
    STROKE_INT(brush_direction_source, int32_t),
    STROKE_INT(brush_roll_source, int32_t),
    STROKE_INT(brush_colour_source, int32_t),
    STROKE_INT(shape_interp, uint8_t),
    STROKE_INT(selected, uint8_t),
};
#undef STROKE_INT

// Gives null for a word outside the table, and the reader then tries its other keywords.
// StrokeWriter::integer uses the result unchecked, so each keyword passed to it must be in the
// table.
const IntField* intField(const char* keyword) {
  for (const IntField& f : intFields)
    if (std::strcmp(f.keyword, keyword) == 0) return &f;
  return nullptr;
}

// The index into this table and the next is also the array number for p_strokeArray and
// p_shapeArray, so the order cannot change on its own.
const char* const arrayKeywords[4] = {"data_points", "left_tangent_data_points",
                                      "right_tangent_data_points",
                                      "auto_continuity_tangent_data_points"};
const char* const shapeArrayKeywords[4] = {"shape_data", "shape_left_tangent_data",
                                           "shape_right_tangent_data",
                                           "shape_auto_continuity_tangent_data"};

bool isSet(const char* name) { return name && *name; }
// A null name and an empty one count as the same, so the two ways of having no name do not produce
// a line.
bool sameName(const char* a, const char* b) {
  if (!isSet(a) || !isSet(b)) return isSet(a) == isSet(b);
  return std::strcmp(a, b) == 0;
}

// --- writing ---

void p_writeDataPoints(FILE* file, int32_t type, int32_t count, int32_t size, const void* values,
                       const char* indent) {
  // Callers print the keyword and count without a line end; this newline finishes their line.
  std::fputc('\n', file);
  if (type != 0 && type != 1) {
    std::printf("p_writeDataPoints: Error -- unknown data type %d\n", int(type));
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    std::fprintf(file, "%s  ", indent);
    for (int32_t j = 0; j < size; ++j) {
      // The index is worked out in size_t so that a large count times size does not overflow 32
      // bits. %g keeps six significant digits: 1234.5678 is written as 1234.57.
      const size_t k = size_t(i) * size_t(size) + size_t(j);
      if (type == 0)
        std::fprintf(file, " %g", double(static_cast<const float*>(values)[k]));
      else
        std::fprintf(file, " %d", int(static_cast<const int16_t*>(values)[k]));
    }
    std::fputc('\n', file);
  }
}

// Writes one stroke as its difference from the stroke before. With first_ set there is nothing to
// inherit, so no comparison holds a value back. Both strokes are held by reference and must
// outlive the writer.
class StrokeWriter {
 public:
  StrokeWriter(FILE* file, const PaintStroke& s, const PaintStroke& b, bool first,
               const char* indent)
      : f_(file), s_(s), b_(b), first_(first), in_(indent) {}

  void integer(const char* keyword) {
    const IntField* field = intField(keyword);
    const int32_t v = field->get(s_);
    if (first_ || v != field->get(b_)) line(keyword, "%d", v);
  }

  // The values go straight to fprintf, so the format and the argument types have to agree; nothing
  // here checks them.
  template <typename... V>
  void line(const char* keyword, const char* format, V... values) {
    std::fprintf(f_, "%s%s ", in_, keyword);
    std::fprintf(f_, format, values...);
    std::fputc('\n', f_);
  }

  // A new or changed name is written as one word. A name the stroke before had and this one lacks
  // is written as the empty mark, since the reader would otherwise keep the copied name. With
  // neither set, nothing is written.
  void name(const char* keyword, const char* mine, const char* before) {
    if (isSet(mine) && (first_ || !sameName(mine, before)))
      line(keyword, "%s", p_oneWordName(mine).c_str());
    else if (!first_ && !isSet(mine) && isSet(before))
      line(keyword, "%s", EmptyName);
  }

  // An empty string is written as '' and so clears the copied one. A quote inside the name would
  // end it early; p_strokeNameNotReadable finds such names.
  void quoted(const char* keyword, const char* mine, const char* before) {
    if (first_ || std::strcmp(mine, before) != 0) line(keyword, "'%s'", mine);
  }

  // Change is judged on the packed colours but the separate values are written, so a difference
  // too small to alter the packed colour produces no line. The casts are needed because the
  // getters take a non-const stroke.
  void colour(const char* keyword, uint32_t (*packed)(PaintStroke*),
              void (*values)(PaintStroke*, float*, float*, float*)) {
    PaintStroke* s = const_cast<PaintStroke*>(&s_);
    PaintStroke* b = const_cast<PaintStroke*>(&b_);
    if (!first_ && packed(s) == packed(b)) return;
    float r, g, bl;
    values(s, &r, &g, &bl);
    line(keyword, "%g %g %g", double(r), double(g), double(bl));
  }

  void pair(const char* keyword, const float* mine, const float* before) {
    if (first_ || mine[0] != before[0] || mine[1] != before[1])
      line(keyword, "%g %g", double(mine[0]), double(mine[1]));
  }

  void write();

 private:
  void points();
  void shapes();

  FILE* f_;
  const PaintStroke& s_;
  const PaintStroke& b_;
  bool first_;
  const char* in_;
};

// A count without an array, or an array without a count, is treated as no points.
int32_t countOf(const PaintStroke& s) { return s.data_points && s.pointCount >= 1 ? s.pointCount : 0; }

void StrokeWriter::points() {
  const int32_t n = countOf(s_);
  if (n == 0) {
    // The reader starts with the points of the stroke before, so a block with count 0 tells it to
    // drop them. If that stroke had none either, silence is enough.
    if (!first_ && countOf(b_) > 0) {
      std::fprintf(f_, "%s%s %d", in_, arrayKeywords[0], 0);
      p_writeDataPoints(f_, s_.data_points_type, 0, s_.data_points_size, nullptr, in_);
    }
    return;
  }
  const void* arrays[4] = {s_.data_points, s_.left_tangent_data_points,
                           s_.right_tangent_data_points, s_.auto_continuity_tangent_data_points};
  // Points are written in full even when they equal those before. data_points must come first: its
  // block makes all four arrays in the reader, and the later blocks only fill them.
  for (int i = 0; i < 4; ++i) {
    if (!arrays[i]) continue;
    std::fprintf(f_, "%s%s %d", in_, arrayKeywords[i], int(n));
    p_writeDataPoints(f_, s_.data_points_type, n, s_.data_points_size, arrays[i], in_);
  }
}

void StrokeWriter::shapes() {
  PaintStroke* s = const_cast<PaintStroke*>(&s_);
  // When the list and shapeCount disagree, no shape of the stroke is written.
  if (!s_.shapes || !p_checkShapeNum(s)) return;
  for (PaintShape* shape = s_.shapes; shape; shape = shape->next) {
    // The name goes ahead of the points because the reader holds it until the next shape_data
    // block makes the shape.
    if (isSet(shape->name)) line("shape_name", "%s", p_oneWordName(shape->name).c_str());
    for (int i = 0; i < 4; ++i) {
      void* values = *p_shapeArray(shape, i);
      if (!values && i == 0) break;  // a shape without points is no shape
      if (!values) continue;
      std::fprintf(f_, "%s%s %g %d ", in_, shapeArrayKeywords[i], double(shape->frame),
                   int(shape->pointCount));
      p_writeDataPoints(f_, 0, shape->pointCount, shape->data_points_size, values, in_);
    }
  }
}

void StrokeWriter::write() {
  std::fprintf(f_, "{\n");
  integer("type");
  integer("alternate_define");
  if (isSet(s_.name) && (first_ || !sameName(s_.name, b_.name)))
    line("name", "%s", p_oneWordName(s_.name).c_str());
  name("paste_prefix_name", s_.paste_prefix_name, b_.paste_prefix_name);
  name("paste_name", s_.paste_name, b_.paste_name);
  if (isSet(s_.paste_name) && (first_ || !sameName(s_.paste_name, b_.paste_name))) {
    // The range comes from the library's paste, not from the stroke's own fields. A name the
    // library does not know is written without these three lines.
    if (const PaintPaste* paste = p_getPasteByName(s_.paste_name)) {
      line("paste_sequence", "%d", paste->kind == PaintPasteSequence ? 1 : 0);
      line("paste_sequence_start", "%d", int(paste->start_frame));
      line("paste_sequence_end", "%d", int(paste->end_frame));
    }
  }
  name("colour_correct_name", s_.colour_correct_name, b_.colour_correct_name);
  integer("draw_type1");
  if (first_ || std::fabs(s_.transform_position[0] - b_.transform_position[0]) > 0.0001f ||
      std::fabs(s_.transform_position[1] - b_.transform_position[1]) > 0.0001f)
    line("transform_position", "%g %g", double(s_.transform_position[0]),
         double(s_.transform_position[1]));
  for (const char* k : {"hide", "aux_draw_type", "paste_blend_type", "point_interp", "start_frame",
                        "end_frame", "medium", "maskmode", "fill_colour_space",
                        "fill_channel_select", "filter_on"})
    integer(k);
  quoted("filter_name", s_.filter_name, b_.filter_name);
  // The length stands before the text, so the text itself may hold quotes, spaces and line ends:
  // it's becomes 4 'it's'. A text that went away is written with length 0.
  if (s_.text_string[0] && (first_ || std::strcmp(s_.text_string, b_.text_string) != 0))
    line("text_string", "%d '%s'", int(std::strlen(s_.text_string)), s_.text_string);
  else if (!first_ && !s_.text_string[0] && b_.text_string[0])
    line("text_string", "%d '%s'", 0, "");
  quoted("text_font", s_.text_font, b_.text_font);
  for (const char* k : {"gradient_type", "brush_type", "brush_size_source", "brush_rate_source",
                        "brush_pressure_source", "brush_jitter_source", "brush_direction_source",
                        "brush_roll_source", "brush_colour_source"})
    integer(k);
  colour("colour_1", p_getColour1, p_getColourValues1);
  colour("colour_2", p_getColour2, p_getColourValues2);
  colour("colour_3", p_getColour3, p_getColourValues3);
  PaintStroke* s = const_cast<PaintStroke*>(&s_);
  if (first_ || p_getMaskColour(s) != p_getMaskColour(const_cast<PaintStroke*>(&b_)))
    line("mask_colour", "%g", double(p_getMaskColourValue(s)));
  // Only a clone stroke writes its offset, so the reader's copy holds the stroke before's values
  // only when that one is a clone stroke too.
  if (s_.medium == 1 && (first_ || b_.medium != 1 || s_.clone[0] != b_.clone[0] ||
                         s_.clone[1] != b_.clone[1] || s_.clone[2] != b_.clone[2] ||
                         s_.clone[3] != b_.clone[3]))
    line("clone", "%g %g %g %g", double(s_.clone[0]), double(s_.clone[1]), double(s_.clone[2]),
         double(s_.clone[3]));
  if (first_ || s_.framebuffer_size[0] != b_.framebuffer_size[0] ||
      s_.framebuffer_size[1] != b_.framebuffer_size[1])
    line("framebuffer_size", "%d %d", int(s_.framebuffer_size[0]), int(s_.framebuffer_size[1]));
  pair("framebuffer_center", s_.framebuffer_center, b_.framebuffer_center);
  pair("orig_cxy", s_.orig_cxy, b_.orig_cxy);
  // Size and type must precede the point blocks, because the reader applies them when it meets the
  // first block.
  if (first_ || s_.data_points_size != b_.data_points_size)
    line("data_points_size", "%d", int(s_.data_points_size));
  if (first_ || s_.data_points_type != b_.data_points_type)
    line("data_points_type", "%d", int(s_.data_points_type));
  points();
  // Every stroke carries its interpolation, with shapes or without, as its other values.
  integer("shape_interp");
  shapes();
  std::fprintf(f_, "}\n");
}

// Both strokes must exist. The first stroke is passed as its own predecessor, so the flag is what
// gets its values written: a comparison would find no difference.
void p_writeStroke(FILE* file, PaintStroke* stroke, PaintStroke* before, int32_t first,
                   const char* indent) {
  StrokeWriter(file, *stroke, *before, first != 0, indent).write();
}

// --- reading ---

// Whitespace-separated tokens of at most TokenLength characters (the rest of a longer one is
// dropped), with room to give one back.
class Tokens {
 public:
  explicit Tokens(FILE* file) : file_(file) {}
  FILE* file() const { return file_; }

  // The result points into the one token buffer and is overwritten by the next call, so a caller
  // must copy or compare it before reading on.
  const char* next() {
    if (held_) {
      held_ = false;
      return token_;
    }
    int c;
    while ((c = std::getc(file_)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return nullptr;
    int n = 0;
    do {
      if (n < TokenLength) token_[n++] = char(c);
    } while ((c = std::getc(file_)) != EOF && !std::isspace(c));
    // The space that ended the word goes back, so code that reads the file directly, such as
    // textString, starts right behind the word.
    if (c != EOF) std::ungetc(c, file_);
    token_[n] = '\0';
    return token_;
  }
  // The last token is read again by the next call.
  void giveBack() { held_ = true; }

  bool integer(int32_t* value) {
    const char* t = next();
    if (!t) return false;
    char* end = nullptr;
    const long long v = std::strtoll(t, &end, 10);
    // The whole token has to be a number. One like 12x is given back, so the block's loop meets it
    // as the next keyword and a missing value does not swallow the word after it.
    if (end == t || *end) {
      giveBack();
      return false;
    }
    *value = int32_t(uint32_t(uint64_t(v)));  // truncated to 32 bits, as the fields are
    return true;
  }
  bool real(float* value) {
    const char* t = next();
    if (!t) return false;
    char* end = nullptr;
    const float v = std::strtof(t, &end);
    // nan and inf (or a value too large for a float) are no numbers a stroke can hold.
    if (end == t || *end || !std::isfinite(v)) {
      giveBack();
      return false;
    }
    *value = v;
    return true;
  }
  // When this fails, the numbers before the bad one are already stored and gone from the text.
  // Callers therefore read into a local array and copy to the stroke only on success.
  bool reals(float* values, int n) {
    for (int i = 0; i < n; ++i)
      if (!real(&values[i])) return false;
    return true;
  }

 private:
  FILE* file_;
  char token_[TokenLength + 1] = {};
  bool held_ = false;
};

// The old name is freed before the new one is copied, so `name` must not point into the field
// being replaced. A null name just clears it.
void replaceName(char** field, const char* name) {
  p_free(field);
  if (name) *field = p_strdup(name);
}

void refused(const char* keyword, const char* name) {
  std::fprintf(stderr, "readStrokes: Error, %s %s is no library name, cleared\n", keyword, name);
}

// Float points need at least x and y, 16-bit points exactly four values.
bool validLayout(int32_t size, int32_t type) {
  return (type == 0 && size >= 2) || (type == 1 && size == 4);
}

// s_ is the stroke being filled and also the model for the next block, so it is kept after its
// block ends. False from beginStroke, pointBlock, shapeBlock or endStroke stops the whole reading;
// odd values in the text are reported or passed over and reading goes on.
class StrokeReader {
 public:
  StrokeReader(FILE* file, PaintStroke** list, PaintStrokeTextHeader* header)
      : in_(file), list_(list), header_(header) {}
  int32_t read();

 private:
  enum class Step { Go, EndOfBlock, Fail };
  bool beginStroke();
  bool endStroke();
  Step strokeKeyword(const char* keyword);
  bool applyLayout();
  bool take(int64_t values);
  int32_t cappedCount(int32_t count, int32_t size);
  int32_t readValues(void* values, int32_t type, int32_t n);
  int32_t pointsPresent(int32_t count, int32_t size, int32_t read);
  bool pointBlock(int which);
  bool shapeBlock(int which);
  // The keyword is a literal: reading the name overwrites the token just read.
  void libraryName(const char* keyword, char** field);
  void quotedName(const char* keyword, char* field);
  void textString();

  Tokens in_;
  PaintStroke** list_;
  PaintStrokeTextHeader* header_;
  PaintStroke* s_ = nullptr;
  PaintShape* lastShape_ = nullptr;
  char shapeName_[TokenLength + 1] = {};
  // The point layout the block asks for, applied before its first point block.
  int32_t size_ = 2, type_ = 0;
  // The continuity array holds no flags read from text.
  bool continuityFresh_ = false;
  int64_t values_ = 0;  // point values allocated so far
};

// Counts over the whole text, copied strokes included. With blocks of 1048576 values, stroke 1
// brings the sum to 1, stroke 2 (copy and block) to 3 and the copy for stroke 3 to 4 times that,
// which is just allowed; stroke 3's own block is refused.
bool StrokeReader::take(int64_t values) {
  values_ += values;
  if (values_ <= MaxTextValues) return true;
  std::fprintf(stderr, "readStrokes: Error, more than %lld point values, reading stopped\n",
               static_cast<long long>(MaxTextValues));
  return false;
}

int32_t StrokeReader::cappedCount(int32_t count, int32_t size) {
  // For two values a point the cap is 1048576 / 2 = 524288 points. Once capped, count * size stays
  // within MaxBlockValues and fits the callers' 32-bit products. std::max avoids dividing by 0.
  const int32_t cap = MaxBlockValues / std::max(size, 1);
  if (count <= cap) return count;
  std::fprintf(stderr, "readStrokes: Error, point count %d > %d\n", int(count), int(cap));
  return cap;
}

// The number of values read, fewer than n where the text ends or a word stands before them.
int32_t StrokeReader::readValues(void* values, int32_t type, int32_t n) {
  // With a null target the numbers are still taken from the text; left there, they would be met as
  // keywords.
  for (int32_t i = 0; i < n; ++i) {
    if (type == 1) {
      int32_t v;
      if (!in_.integer(&v)) return i;
      if (values) static_cast<int16_t*>(values)[i] = int16_t(v);
    } else {
      float v;
      if (!in_.real(&v)) return i;
      if (values) static_cast<float*>(values)[i] = v;
    }
  }
  return n;
}

// The points of a block whose text holds only read of its count's values: the complete points
// read. A count the text does not back is not kept as points at the origin, which a few bytes
// could make half a million of.
int32_t StrokeReader::pointsPresent(int32_t count, int32_t size, int32_t read) {
  // Whole division drops a point that is cut off: 7 values of size 2 are 3 points.
  const int32_t present = read / std::max(size, 1);
  if (present < count)
    std::fprintf(stderr, "readStrokes: Error, point count %d with %d points in the text\n", int(count),
                 int(present));
  return std::min(present, count);
}

// A layout change leaves no arrays or shapes of the old layout behind.
bool StrokeReader::applyLayout() {
  // Runs before each point or shape block and again at the end of the stroke. Without a pending
  // change it does nothing, so arrays already read in the block survive the later calls.
  if (size_ == s_->data_points_size && type_ == s_->data_points_type) return true;
  if (!validLayout(size_, type_)) {
    std::fprintf(stderr, "readStrokes: Error, point size %d with point type %d refused\n",
                 int(size_), int(type_));
    // Going back to the stroke's own layout leaves nothing pending, so the same refusal is not
    // reported at every following block.
    size_ = s_->data_points_size;
    type_ = s_->data_points_type;
    return false;
  }
  for (int i = 0; i < 4; ++i) p_free(p_strokeArray(s_, i));
  s_->pointCount = s_->pointCapacity = 0;
  p_disposeAllShapes(&s_->shapes);
  s_->shapeCount = 0;
  lastShape_ = nullptr;
  s_->data_points_size = uint8_t(size_);
  s_->data_points_type = uint8_t(type_);
  continuityFresh_ = false;
  return true;
}

bool StrokeReader::pointBlock(int which) {
  int32_t count;
  if (!in_.integer(&count)) return true;
  applyLayout();
  const int32_t size = s_->data_points_size, type = s_->data_points_type;
  if (which == 0 && count == 0) {  // the stroke has no points, unlike the stroke before
    for (int i = 0; i < 4; ++i) p_free(p_strokeArray(s_, i));
    s_->pointCount = s_->pointCapacity = 0;
    continuityFresh_ = false;
    return true;
  }
  if (count < 1) return true;
  count = cappedCount(count, size);
  const int32_t values = count * size;
  if (which == 0) {
    if (!take(values)) return false;
    void* made[4] = {};
    // All four arrays are replaced together, so tangents copied from the stroke before cannot stay
    // next to new points. The old arrays are freed only once every new one exists.
    for (int i = 0; i < 4; ++i)
      if (!(made[i] = p_newStrokeData(count, uint8_t(size), uint8_t(type)))) {
        for (void*& m : made) p_free(&m);
        return false;
      }
    for (int i = 0; i < 4; ++i) {
      p_free(p_strokeArray(s_, i));
      *p_strokeArray(s_, i) = made[i];
    }
    s_->pointCount = s_->pointCapacity = count;
    continuityFresh_ = true;
    // A text that runs short lowers pointCount but not pointCapacity, since the arrays keep the
    // length they were made with.
    s_->pointCount = pointsPresent(count, size, readValues(s_->data_points, type, values));
    if (s_->pointCount == 0) {
      for (int i = 0; i < 4; ++i) p_free(p_strokeArray(s_, i));
      s_->pointCapacity = 0;
      continuityFresh_ = false;
    }
    return true;
  }
  void** array = p_strokeArray(s_, which);
  // Tangents belong to points only when the counts agree. If a block promised 10 points and held
  // 7, a tangent block of 10 no longer fits and is read without being stored.
  if (count != s_->pointCount || !*array) {
    readValues(nullptr, type, values);  // another count: the values are dropped
    return true;
  }
  readValues(*array, type, values);
  // The flags now come from the text, so endStroke must not set them to 1.0.
  if (which == 3) continuityFresh_ = false;
  return true;
}

bool StrokeReader::shapeBlock(int which) {
  float frame;
  int32_t count;
  if (!in_.real(&frame) || !in_.integer(&count)) return true;
  applyLayout();
  if (count < 1) return true;
  count = cappedCount(count, s_->data_points_size);
  if (which == 0) {
    if (!take(int64_t(count) * s_->data_points_size)) return false;
    PaintShape* shape =
        p_allocateShape(count, s_->data_points_size, 0, frame, shapeName_[0] ? shapeName_ : nullptr);
    if (!shape) return false;
    // A name serves one shape; the next stays unnamed unless the text gives it another.
    shapeName_[0] = '\0';
    if (PaintShape* last = p_lastShape(s_->shapes)) {
      last->next = shape;
      shape->previous = last;
    } else {
      s_->shapes = shape;
    }
    ++s_->shapeCount;
    lastShape_ = shape;
    // The count is corrected to the points really read, so the tangent blocks that follow are
    // measured against what the shape holds.
    shape->pointCount = pointsPresent(count, shape->data_points_size,
                                      readValues(shape->data_points, 0, count * shape->data_points_size));
    if (shape->pointCount == 0) {  // a shape of no points is none: taken off again
      // The shape was appended just above and is the last one, so undoing it takes only the link
      // before it or the head of the list.
      if (shape->previous) shape->previous->next = nullptr;
      else s_->shapes = nullptr;
      --s_->shapeCount;
      lastShape_ = nullptr;
      p_disposeShape(&shape);
    }
    return true;
  }
  PaintShape* shape = lastShape_;
  // Extra arrays go to the shape made last, if frame and count match. The frames can be compared
  // exactly because equal printed numbers parse to equal floats. Without a match the values are
  // read and dropped.
  if (shape && count == shape->pointCount && frame == shape->frame && *p_shapeArray(shape, which))
    readValues(*p_shapeArray(shape, which), 0, count * shape->data_points_size);
  else
    readValues(nullptr, 0, count * s_->data_points_size);
  return true;
}

// The empty mark and a refused name both clear the field, so the stroke does not go on with the
// name copied from the stroke before. If the text ends here, that copied name stays.
void StrokeReader::libraryName(const char* keyword, char** field) {
  const char* name = in_.next();
  if (!name) return;
  if (std::strcmp(name, EmptyName) == 0) {
    p_free(field);
  } else if (p_plainLibraryName(name, TokenLength + 1)) {
    replaceName(field, name);
  } else {
    refused(keyword, name);
    p_free(field);
  }
}

// p_getFilename reads the file directly, past Tokens. That works because the keyword was just
// taken and no token is held back.
void StrokeReader::quotedName(const char* keyword, char* field) {
  const char* name = p_getFilename(in_.file());
  if (!name) return;
  if (!*name || p_plainLibraryName(name, PaintStrokeNameSize)) {
    std::snprintf(field, PaintStrokeNameSize, "%s", name);
  } else {
    refused(keyword, name);
    field[0] = '\0';
  }
}

void StrokeReader::textString() {
  int32_t count;
  if (!in_.integer(&count)) return;
  if (count > TextLength)
    std::fprintf(stderr, "readStrokes: text string too long %d > %d\n", int(count), TextLength);
  FILE* f = in_.file();
  int c;
  while ((c = std::getc(f)) != EOF && c != '\'') {
  }
  if (c == EOF) return;
  int32_t n = 0;
  if (count < 0) {  // no count to go by: the text ends at the next quote
    while ((c = std::getc(f)) != EOF && c != '\'') {
    }
    s_->text_string[0] = '\0';
    return;
  }
  // Exactly count characters are consumed, so quotes inside the text do not end it. Of a longer
  // text the first 1024 are kept and the rest read past, which leaves the file at the closing
  // quote.
  for (int32_t i = 0; i < count && (c = std::getc(f)) != EOF; ++i)
    if (n < TextLength) s_->text_string[n++] = char(c);
  s_->text_string[n] = '\0';
  std::getc(f);  // the closing quote
}

// The keyword lies in the token buffer and is lost once a value is read. Each branch therefore
// compares first, reads afterwards and leaves the chain. A value that is missing or no number
// leaves the field as copied from the stroke before.
StrokeReader::Step StrokeReader::strokeKeyword(const char* keyword) {
  if (std::strcmp(keyword, "}") == 0) return Step::EndOfBlock;
  int32_t v;
  float x[4];
  if (const IntField* field = intField(keyword)) {
    if (in_.integer(&v)) field->set(*s_, v);
  } else if (std::strcmp(keyword, "name") == 0) {
    if (const char* name = in_.next()) {
      replaceName(&s_->name, name);
      if (s_->chRoot && s_->name) ChSetName(s_->chRoot, s_->name);
    }
  } else if (std::strcmp(keyword, "paste_prefix_name") == 0) {
    libraryName("paste_prefix_name", &s_->paste_prefix_name);
  } else if (std::strcmp(keyword, "paste_name") == 0) {
    libraryName("paste_name", &s_->paste_name);
  } else if (std::strcmp(keyword, "colour_correct_name") == 0) {
    libraryName("colour_correct_name", &s_->colour_correct_name);
  } else if (std::strcmp(keyword, "paste_sequence") == 0) {
    if (in_.integer(&v)) s_->paste_sequence = v != 0 ? 1 : 0;
  } else if (std::strcmp(keyword, "transform_position") == 0) {
    if (in_.reals(x, 2)) std::memcpy(s_->transform_position, x, sizeof s_->transform_position);
  } else if (std::strcmp(keyword, "filter_name") == 0) {
    quotedName("filter_name", s_->filter_name);
  } else if (std::strcmp(keyword, "text_font") == 0) {
    quotedName("text_font", s_->text_font);
  } else if (std::strcmp(keyword, "text_string") == 0) {
    textString();
  } else if (std::strcmp(keyword, "colour_1") == 0) {
    if (in_.reals(x, 3))
      p_setStrokeChannelValues(&s_->chColour1R, &s_->chColour1G, &s_->chColour1B, x[0], x[1], x[2]);
  } else if (std::strcmp(keyword, "colour_2") == 0) {
    if (in_.reals(x, 3))
      p_setStrokeChannelValues(&s_->chColour2R, &s_->chColour2G, &s_->chColour2B, x[0], x[1], x[2]);
  } else if (std::strcmp(keyword, "colour_3") == 0) {
    if (in_.reals(x, 3))
      p_setStrokeChannelValues(&s_->chColour3R, &s_->chColour3G, &s_->chColour3B, x[0], x[1], x[2]);
  } else if (std::strcmp(keyword, "mask_colour") == 0) {
    if (in_.real(&x[0])) p_setStrokeChannelValue(&s_->chMaskA, x[0]);
  } else if (std::strcmp(keyword, "clone") == 0) {
    if (in_.reals(x, 4)) std::memcpy(s_->clone, x, sizeof s_->clone);
  } else if (std::strcmp(keyword, "framebuffer_size") == 0) {
    int32_t w, h;
    if (in_.integer(&w) && in_.integer(&h)) {
      s_->framebuffer_size[0] = int16_t(w);
      s_->framebuffer_size[1] = int16_t(h);
    }
  } else if (std::strcmp(keyword, "framebuffer_center") == 0) {
    if (in_.reals(x, 2)) std::memcpy(s_->framebuffer_center, x, sizeof s_->framebuffer_center);
  } else if (std::strcmp(keyword, "orig_cxy") == 0) {
    if (in_.reals(x, 2)) std::memcpy(s_->orig_cxy, x, sizeof s_->orig_cxy);
  } else if (std::strcmp(keyword, "data_points_size") == 0) {
    // Size and type are only noted here and take effect together in applyLayout. Applied one by
    // one, a change from four 16-bit values to two floats would pass through two 16-bit values, a
    // layout that is refused.
    if (in_.integer(&v)) size_ = uint8_t(v);
  } else if (std::strcmp(keyword, "data_points_type") == 0) {
    if (in_.integer(&v)) type_ = uint8_t(v);
  } else if (std::strcmp(keyword, "shape_name") == 0) {
    if (const char* name = in_.next()) std::snprintf(shapeName_, sizeof shapeName_, "%s", name);
  } else if (std::strcmp(keyword, "draw_type") == 0) {
    static const uint8_t renumbered[4] = {0, 2, 3, 1};
    // This keyword numbers the draw types differently from draw_type1: 1 becomes 2, 2 becomes 3
    // and 3 becomes 1. Anything outside 0 to 3 gives 0.
    if (in_.integer(&v)) s_->draw_type1 = v >= 0 && v <= 3 ? renumbered[v] : 0;
  } else if (std::strcmp(keyword, "filter") == 0) {
    if (in_.integer(&v)) s_->filter_on = v != 0 ? 1 : 0;
  } else if (std::strcmp(keyword, "opacity") == 0) {
    // The value is read and dropped, so neither the word nor its number is reported as unknown.
    in_.real(&x[0]);
  } else if (std::strcmp(keyword, "brush_noise_source") == 0) {
    in_.integer(&v);
  } else {
    for (int i = 0; i < 4; ++i) {
      if (std::strcmp(keyword, arrayKeywords[i]) == 0) return pointBlock(i) ? Step::Go : Step::Fail;
      if (std::strcmp(keyword, shapeArrayKeywords[i]) == 0)
        return shapeBlock(i) ? Step::Go : Step::Fail;
    }
    // Only the word is skipped. Values after it come back as keywords and are reported one by one
    // until a known word follows.
    std::fprintf(stderr, "readStrokes: Error, unknown stroke token %s\n", keyword);
  }
  return Step::Go;
}

// Gives the stroke the tangent and continuity arrays it lacks, zeroed; the continuity flags of
// a float stroke that no block gave them become 1.0. False when an array cannot be made.
bool p_completeStrokeTangents(PaintStroke* s, bool continuityFresh) {
  if (s->pointCount >= 1) {
    // Arrays made here follow the capacity, so they are as long as the ones the stroke already has
    // even when fewer points were read.
    const int32_t room = std::max(s->pointCount, s->pointCapacity);
    for (int i = 1; i < 4; ++i) {
      void** array = p_strokeArray(s, i);
      if (*array) continue;
      if (!(*array = p_newStrokeData(room, s->data_points_size, s->data_points_type))) return false;
      if (i == 3) continuityFresh = true;
    }
  }
  if (continuityFresh) p_initStrokeAutoContinuity(s, s->pointCount);
  return true;
}

bool StrokeReader::beginStroke() {
  // The copy of the stroke before is counted before it is made, so the limit stops the reading
  // before the memory is asked for.
  if (s_ && !take(int64_t(s_->pointCount) * s_->data_points_size)) return false;
  PaintStroke* s =
      s_ ? p_duplicateStroke(list_, s_, nullptr, 0)
         : p_createStroke(0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 2, 0);
  if (!s) return false;
  // s_ still holds the stroke before at this point, and null means this is the first block. Only a
  // newly created stroke is appended here; the duplicate was made with the list passed in. Setting
  // s_ earlier would break the test.
  if (!s_) p_appendStroke(list_, s);
  s_ = s;
  size_ = s->data_points_size;
  type_ = s->data_points_type;
  continuityFresh_ = false;
  lastShape_ = nullptr;
  shapeName_[0] = '\0';
  return true;
}

bool StrokeReader::endStroke() {
  // A block may change the layout without giving points. Applying it here drops the copied arrays
  // of the old layout before the missing ones are made.
  applyLayout();
  p_setStrokeChannelClipping(s_);
  return p_completeStrokeTangents(s_, continuityFresh_);
}

int32_t StrokeReader::read() {
  bool anyToken = false, recognised = false;
  while (const char* token = in_.next()) {
    anyToken = true;
    if (std::strcmp(token, "{") == 0) {
      recognised = true;
      if (!beginStroke()) return 0;
      Step step = Step::Go;
      while (step == Step::Go) {
        const char* keyword = in_.next();
        // Text that ends inside a block leaves the loop without a failure: the stroke is completed
        // and kept.
        if (!keyword) break;
        step = strokeKeyword(keyword);
      }
      // Runs even after a failed step, because the stroke is already in the list and should get
      // its missing arrays before 0 is returned.
      const bool ended = endStroke();
      if (step == Step::Fail || !ended) return 0;
      continue;
    }
    int h = 0;
    // Header words are looked for wherever a block could start, so they may also stand between
    // strokes. An unknown word is reported and passed over.
    while (h < PaintStrokeTextNames && std::strcmp(token, PaintStrokeTextHeaderKeywords[h]) != 0)
      ++h;
    if (h == PaintStrokeTextNames) {
      std::fprintf(stderr, "readStrokes: Error, unknown token %s\n", token);
      continue;
    }
    recognised = true;
    const char* name = in_.next();
    if (!name) break;
    char kept[TokenLength + 1];
    std::snprintf(kept, sizeof kept, "%s", name);
    const char* keyword = PaintStrokeTextHeaderKeywords[h];
    if (std::strcmp(kept, EmptyName) == 0) {
      if (header_) header_->names[h][0] = '\0';
    } else if (!p_plainLibraryName(kept, TokenLength + 1)) {
      std::fprintf(stderr, "readStrokes: Error, %s %s is no library name, not taken\n", keyword,
                   kept);
    } else if (header_) {
      std::snprintf(header_->names[h], PaintNameSize, "%s", kept);
    }
  }
  // An empty text is a list of no strokes and gives 1. A text with words but neither a block nor a
  // header keyword gives 0.
  return !anyToken || recognised ? 1 : 0;
}

}  // namespace

void p_getStrokeTextHeader(PaintStrokeTextHeader* header) {
  for (int i = 0; i < PaintStrokeTextNames; ++i)
    std::snprintf(header->names[i], PaintNameSize, "%s", headerGlobals()[i]);
}

// Reading fills only the header given to it. The global names change when the caller passes that
// header here.
void p_setStrokeTextHeader(const PaintStrokeTextHeader* header) {
  for (int i = 0; i < PaintStrokeTextNames; ++i)
    std::snprintf(headerGlobals()[i], PaintNameSize, "%s", header->names[i]);
}

int32_t p_plainLibraryName(const char* name, size_t size) {
  // The name has to fit with its terminator: a size of 200 allows 199 characters. With separators,
  // colons and double dots refused below, what remains is a single name with no path in it. Spaces
  // are allowed.
  if (!name || !*name || name[0] == '.' || std::strlen(name) >= size) return 0;
  if (std::strchr(name, '/') || std::strchr(name, ':') || std::strstr(name, "..")) return 0;
  // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused as
  // control characters.
  for (const char* c = name; *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return 0;
  return 1;
}

const char* p_strokeNameNotReadable(PaintStroke* list, const char** word) {
  // Stops at the first name that would not survive writing and reading, and sets *word to its
  // keyword. *word is untouched when null is returned. Empty names are fine, as the reader takes
  // them.
  for (PaintStroke* s = list; s; s = s->next) {
    const char* const names[2][2] = {{"filter_name", s->filter_name}, {"text_font", s->text_font}};
    for (const auto& n : names)
      // A quote would end the quoted name early; a name the reader refuses would be cleared.
      if (std::strchr(n[1], '\'') || (*n[1] && !p_plainLibraryName(n[1], PaintStrokeNameSize))) {
        *word = n[0];
        return n[1];
      }
  }
  return nullptr;
}

std::string p_oneWordName(const char* name) {
  std::string word = name ? name : "";
  // The reader splits at white space, so Big Soft is written as Big_Soft and comes back with the
  // underscore.
  for (char& c : word)
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';
  return word;
}

int32_t p_writeStrokes(FILE* file, PaintStroke* list) {
  if (!list) return 1;
  // Every header name gets a line, an empty one as the mark, so that each keyword is followed by a
  // word the reader can take.
  for (int i = 0; i < PaintStrokeTextNames; ++i) {
    const char* name = headerGlobals()[i];
    std::fprintf(file, "%s %s\n", PaintStrokeTextHeaderKeywords[i],
                 *name ? p_oneWordName(name).c_str() : EmptyName);
  }
  for (PaintStroke* s = list; s; s = s->next)
    p_writeStroke(file, s, s->previous ? s->previous : s, s == list, "   ");
  // The prints are not checked one by one. The flush pushes out buffered text, and the stream's
  // error flag still shows a failure from an earlier print.
  return std::fflush(file) == 0 && !std::ferror(file) ? 1 : 0;
}

int32_t p_readStrokes(FILE* file, PaintStroke** list, PaintStrokeTextHeader* header) {
  if (!list || !file) return 0;
  // New strokes are added to what the list already holds, yet the first block starts from a new
  // stroke, not from the list's last one. After an answer of 0, strokes read up to then remain in
  // the list.
  return StrokeReader(file, list, header).read();
}
