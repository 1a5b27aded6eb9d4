/*
 * Saves brush sets as text and reads them back, both driven by one table of keyword lines. Writing
 * follows each line's pointer to a live setting, while reading follows its member pointer into a
 * PaintContext record, so the two directions touch different storage. p_writeSet therefore loads
 * each record into the live settings before writing it, and p_readSet copies the live settings
 * into a record before the file's lines overwrite its fields. After a read the live settings are
 * still the old ones until the caller loads a record with p_updatePaintContext.
 */
#include "paint/brushset_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushset.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/fill.h"
#include "paint/modes.h"
#include "paint/prepare.h"

namespace {

// Shared result buffer of p_getFilename, with one byte more than the longest kept name for the
// terminator. The next call overwrites it, so readValue copies the name out at once.
char quotedName[PaintQuotedNameLength + 1];

// What a line's value is and how it is written and read.
enum class Kind { Number, Source, BrushType, Medium, WashShade, Flag, Name, FillSpace };

// One keyword line: the live setting it is written from and the set field it is read into
// (none for the keywords that are read and dropped).
struct SetLine {
  const char* word;
  Kind kind;
  // Also supplies the Min and Max to which a number read from the file is clamped.
  NumericRecord* numeric;                    // Number
  // Null for brush_type, whose live value p_writeCurrentSet takes from PaintBrush directly.
  int32_t* value;                            // Source, Medium, WashShade, Flag, FillSpace
  char* name;                                // Name
  // Null where PaintContext has no such field, as for brush_noise; the value is then still
  // consumed from the file but not stored.
  int32_t PaintContext::*field;              // Number, Source, Medium, WashShade, FillSpace
  uint8_t PaintContext::*flag;               // Flag
  char (PaintContext::*text)[PaintNameSize];  // Name
};

using C = PaintContext;
// These four helpers fill the pointers their kind uses and leave the others null, which is what
// readValue tests to decide where a value goes. The order of the initialisers must follow the
// order of SetLine's fields.
SetLine number(const char* w, NumericRecord* n, int32_t C::*f) {
  return {w, Kind::Number, n, nullptr, nullptr, f, nullptr, nullptr};
}
SetLine word(const char* w, Kind k, int32_t* v, int32_t C::*f) {
  return {w, k, nullptr, v, nullptr, f, nullptr, nullptr};
}
SetLine flag(const char* w, int32_t* v, uint8_t C::*f) {
  return {w, Kind::Flag, nullptr, v, nullptr, nullptr, f, nullptr};
}
SetLine name(const char* w, char* v, char (C::*f)[PaintNameSize]) {
  return {w, Kind::Name, nullptr, nullptr, v, nullptr, nullptr, f};
}

// The keyword lines in the order written.
const SetLine* setLines(size_t* count) {
  // Built on the first call. The entries hold addresses, not values, so a later write sees the
  // settings as they are at that moment. A new setting needs one entry here, and a field in
  // PaintContext if it is to be restored from the file.
  static const SetLine lines[] = {
      number("brush_size", &BrushSizeNumeric, &C::brushSize),
      number("brush_rate", &BrushRateNumeric, &C::brushRate),
      number("brush_pressure", &BrushPressureNumeric, &C::brushPressure),
      number("brush_noise", &BrushNoiseNumeric, nullptr),
      number("brush_jitter", &BrushJitterNumeric, &C::brushJitter),
      number("brush_direction", &BrushDirectionNumeric, &C::brushDirection),
      number("brush_roll", &BrushRollNumeric, &C::brushRoll),
      number("brush_colour", &BrushColorNumeric, &C::brushColorAmount),
      word("brush_size_source", Kind::Source, &BrushSizeSource, &C::sizeSource),
      word("brush_rate_source", Kind::Source, &BrushRateSource, &C::rateSource),
      word("brush_pressure_source", Kind::Source, &BrushPressureSource, &C::pressureSource),
      word("brush_noise_source", Kind::Source, &BrushNoiseSource, nullptr),
      word("brush_jitter_source", Kind::Source, &BrushJitterSource, &C::jitterSource),
      word("brush_direction_source", Kind::Source, &BrushDirectionSource, &C::directionSource),
      word("brush_roll_source", Kind::Source, &BrushRollSource, &C::rollSource),
      word("brush_colour_source", Kind::Source, &BrushColorSource, &C::colourSource),
      {"brush_type", Kind::BrushType, nullptr, nullptr, nullptr, &C::brushType, nullptr, nullptr},
      word("medium", Kind::Medium, &PaintMedium, &C::medium),
      word("wash_shade_type", Kind::WashShade, &paintWashShadeType, &C::washShadeType),
      flag("filter", &PaintFilter, &C::filterOn),
      name("filter_name", PaintFilterName, &C::filterName),
      name("correct_front_name", paintCorrectFrontName, &C::frontCorrectName),
      name("correct_back_name", paintCorrectBackName, &C::backCorrectName),
      name("correct_save_name", paintCorrectSaveName, &C::saveCorrectName),
      name("correct_target_name", paintCorrectDestName, &C::destCorrectName),
      name("correct_mask_name", paintCorrectMaskName, &C::maskCorrectName),
      name("correct_save_mask_name", paintCorrectMaskSaveName, &C::maskSaveCorrectName),
      word("keyer_source", Kind::Source, &paintKeySource, nullptr),
      name("keyer_name", paintKeyName, nullptr),
      word("fill_colour_space", Kind::FillSpace, &PaintFillColourSpace, &C::fillColourSpace),
      flag("fill_channel_r", &PaintFillChannelR, &C::fillChannelR),
      flag("fill_channel_g", &PaintFillChannelG, &C::fillChannelG),
      flag("fill_channel_b", &PaintFillChannelB, &C::fillChannelB),
      flag("fill_channel_y", &PaintFillChannelY, &C::fillChannelY),
      flag("fill_channel_u", &PaintFillChannelU, &C::fillChannelU),
      flag("fill_channel_v", &PaintFillChannelV, &C::fillChannelV),
      number("fill_range", &FillRangeNumeric, &C::fillRange),
      number("fill_softness", &FillSoftnessNumeric, &C::fillSoftness)};
  *count = sizeof lines / sizeof lines[0];
  return lines;
}

// In these word tables the position is the stored number, for example "direction" is 3 and medium
// "wash" is 3. Reordering or inserting words would change what existing records and files mean, so
// new words belong at the end, with the count in tableOf raised to match.
constexpr const char* sourceWords[] = {"off",   "constant", "pressure", "direction",
                                       "front", "back",     "save",     "target"};
constexpr const char* mediumWords[] = {"solid", "clone",      "restore",         "wash",
                                       "shade", "smear",      "drag",            "morph",
                                       "impression", "recursive_clone", "stamp"};
constexpr const char* flagWords[] = {"off", "on"};
constexpr const char* washShadeWords[] = {"yuv", "hls"};
constexpr const char* fillSpaceWords[] = {"rgb", "yuv"};

struct WordTable {
  const char* const* words;
  int32_t count;
};
WordTable tableOf(Kind kind) {
  // The kinds without words get a null table. wordFor reads words[0] when a number is out of
  // range, so it must not be called for Number, BrushType or Name; the switches in
  // p_writeCurrentSet and readValue handle those kinds first.
  switch (kind) {
    case Kind::Source: return {sourceWords, 8};
    case Kind::Medium: return {mediumWords, 11};
    case Kind::Flag: return {flagWords, 2};
    case Kind::WashShade: return {washShadeWords, 2};
    case Kind::FillSpace: return {fillSpaceWords, 2};
    default: return {nullptr, 0};
  }
}

// A number outside the table is written as its first word; a word outside it reads as 0.
const char* wordFor(Kind kind, int32_t n) {
  const WordTable t = tableOf(kind);
  // With 11 medium words, 10 is written as "stamp" and 11 falls back to "solid".
  return n >= 0 && n < t.count ? t.words[n] : t.words[0];
}
int32_t numberFor(Kind kind, const char* w) {
  const WordTable t = tableOf(kind);
  for (int32_t i = 0; i < t.count; ++i)
    if (std::strcmp(t.words[i], w) == 0) return i;
  return 0;
}

// The next whitespace-separated word, its first PaintSetWordLength characters kept; EOF when
// the file ends before a word.
int readWord(FILE* file, char out[PaintSetWordLength + 1]) {
  // Held as int so that EOF stays distinct from every character value.
  int c;
  do c = std::getc(file);
  while (c != EOF && std::isspace(c));
  if (c == EOF) return EOF;
  int n = 0;
  // The loop runs to the end of the word even when the buffer is full. A word of 250 characters
  // keeps 199 and the other 51 are consumed, so they do not turn up as the next keyword. The blank
  // that ends the word is consumed too.
  for (; c != EOF && !std::isspace(c); c = std::getc(file))
    if (n < PaintSetWordLength) out[n++] = char(c);
  out[n] = '\0';
  return 0;
}

void unknown(const char* w) { std::fprintf(stderr, "ReadSet: Unknown token '%s'\n", w); }

// The next word as an integer, saturated to 32 bits; false (reported) when it is none.
bool readNumber(FILE* file, int32_t* value) {
  char w[PaintSetWordLength + 1];
  if (readWord(file, w) == EOF) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(w, &end, 10);
  // The whole word has to be a number, so "12abc" and "3.5" are refused. The word has been
  // consumed by then and *value is untouched.
  if (end == w || *end != '\0') {
    unknown(w);
    return false;
  }
  *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
  // On overflow strtoll returns the end of the long long range, which the line above narrows
  // further, so 3000000000 gives 2147483647.
  return true;
}

int32_t clampTo(int32_t v, const NumericRecord& limits) {
  return v < limits.Min ? limits.Min : v > limits.Max ? limits.Max : v;
}

// A name that becomes a file name in a setup directory: one path component only.
bool bareName(const char* n) {
  // These two are single components without a slash, but they name directories.
  if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) return false;
  // The cast is needed because iscntrl is undefined for negative values, which a plain char above
  // 127 can have. An empty name passes the loop and is accepted.
  for (const char* p = n; *p; ++p)
    if (*p == '/' || *p == ':' || std::iscntrl(static_cast<unsigned char>(*p))) return false;
  return true;
}

void copyName(char* to, const char* from) {
  // Leaves room for the terminator, so a name of PaintNameSize characters or more is cut to
  // PaintNameSize - 1.
  const size_t n = strnlen(from, PaintNameSize - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Reads the value of `line` and stores it into `target` (null: consumed only).
void readValue(FILE* file, const SetLine& line, PaintContext* target) {
  // Each kind takes its value from the file before looking at the target. Returning earlier for a
  // skipped section would leave the value to be read as a keyword.
  switch (line.kind) {
    case Kind::Number: {
      int32_t v;
      // readNumber stands first in the condition so that the word is consumed even when there is
      // nowhere to store it.
      if (readNumber(file, &v) && target && line.field) target->*line.field = clampTo(v, *line.numeric);
      return;
    }
    case Kind::BrushType: {
      int32_t v;
      if (!readNumber(file, &v) || !target) return;
      // The limits are the indices of the brush buttons: with 20 buttons, 25 becomes 19 and -3
      // becomes 0. Testing the upper end first makes an empty button list give 0.
      if (v >= BrushesButton.count) v = BrushesButton.count - 1;
      target->*line.field = v < 0 ? 0 : v;
      return;
    }
    case Kind::Name: {
      const char* n = p_getFilename(file);
      if (!n || !target || !line.text) return;
      // A refused name leaves the record with the one p_readSet captured from the live settings.
      if (!bareName(n)) {
        std::fprintf(stderr, "ReadSet: name refused '%s'\n", n);
        return;
      }
      copyName(target->*line.text, n);
      return;
    }
    default: {
      char w[PaintSetWordLength + 1];
      if (readWord(file, w) == EOF) return;
      const int32_t v = numberFor(line.kind, w);
      // The colour-source row shows the current set's source at once; a skipped section's, or
      // another set's, is not the brush's.
      const bool current = target && PaintSet >= 1 && PaintSet <= PaintSets && target == &gPaintContext[PaintSet - 1];
      if (line.value == &BrushColorSource && current) p_setBrushColourTmpSource(v);
      if (!target) return;
      // An entry has a flag or a field, not both. keyer_source has neither and its value ends
      // here. The narrowing to 8 bits loses nothing, since flagWords yields 0 or 1.
      if (line.flag) target->*line.flag = uint8_t(v);
      else if (line.field) target->*line.field = v;
    }
  }
}

}  // namespace

char* p_getFilename(FILE* file) {
  int c;
  do {
    c = std::getc(file);
    if (c == EOF) return nullptr;
  } while (c != '\'');
  int n = 0;
  // Characters past the limit are still read up to the closing quote, so that reading resumes
  // after the name and not inside it.
  while ((c = std::getc(file)) != EOF && c != '\'')
    if (n < PaintQuotedNameLength) quotedName[n++] = char(c);
  quotedName[n] = '\0';
  return quotedName;
}

// Walks the table over the live settings, giving lines such as "brush_size 12" or "medium wash".
// Names go out between quotes without escaping, so p_setNameNotReadable is the way to find out
// beforehand whether they will read back.
void p_writeCurrentSet(FILE* file) {
  std::fprintf(file, "%s\n\n", "raster");
  size_t count;
  const SetLine* lines = setLines(&count);
  for (size_t i = 0; i < count; ++i) {
    const SetLine& l = lines[i];
    switch (l.kind) {
      case Kind::Number: std::fprintf(file, "%s %d\n", l.word, l.numeric->Value); break;
      case Kind::BrushType: std::fprintf(file, "%s %d\n", l.word, int32_t(PaintBrush)); break;
      case Kind::Name: std::fprintf(file, "%s '%s'\n", l.word, l.name); break;
      default: std::fprintf(file, "%s %s\n", l.word, wordFor(l.kind, *l.value));
    }
  }
  std::fprintf(file, "%s\n\n", "geometry");
}

// Overwrites the live settings set by set and finally reloads the current record. Live changes not
// yet copied into that record with p_getPaintContext are neither written nor kept, so the caller
// has to capture them first. The noise and keyer lines have no record field and are written from
// the live settings in each section.
void p_writeSet(FILE* file) {
  int32_t changes[PaintContextChanges];
  for (int32_t i = 1; i <= PaintSets; ++i) {
    p_updatePaintContext(&gPaintContext[i - 1], changes);
    std::fprintf(file, "%s %d\n", "set", i);
    p_writeCurrentSet(file);
  }
  // With PaintSet outside 1 to 5 there is no record to return to, and set 5 stays loaded.
  if (PaintSet >= 1 && PaintSet <= PaintSets) p_updatePaintContext(&gPaintContext[PaintSet - 1], changes);
}

// Checks the names in the order they would be written and stops at the first bad one. A name such
// as it's would read back as it, because the inner quote closes it. The returned pointer refers to
// the record or live setting itself, not to a copy.
const char* p_setNameNotReadable(bool allSets, const char** word) {
  size_t count;
  const SetLine* lines = setLines(&count);
  for (int32_t set = 0; set < (allSets ? PaintSets : 1); ++set)
    for (size_t i = 0; i < count; ++i) {
      const SetLine& l = lines[i];
      if (l.kind != Kind::Name) continue;
      // p_writeSet writes each set's names as its record holds them; the keyer's is live.
      const char* n = allSets && l.text ? gPaintContext[set].*l.text : l.name;
      // A quote would end the name early; a name the reader keeps must pass its own check
      // (the keyer's is read and dropped).
      if (std::strchr(n, '\'') || (l.text && !bareName(n))) {
        *word = l.word;
        return n;
      }
    }
  return nullptr;
}

int p_readSet(FILE* file) {
  // Without a current set the target is null, and lines before the first valid "set" are consumed
  // without being stored.
  PaintContext* target = PaintSet >= 1 && PaintSet <= PaintSets ? &gPaintContext[PaintSet - 1] : nullptr;
  // Must come before any line is stored, since it overwrites the whole record.
  if (target) p_getPaintContext(target);
  size_t count;
  const SetLine* lines = setLines(&count);
  char w[PaintSetWordLength + 1];
  for (;;) {
    if (readWord(file, w) == EOF) return EOF;
    // These section marks carry no value, so nothing more is consumed.
    if (std::strcmp(w, "raster") == 0 || std::strcmp(w, "geometry") == 0) continue;
    if (std::strcmp(w, "set") == 0) {
      int32_t n = 0;
      const bool ok = readNumber(file, &n);
      // A "set" line whose number cannot be read also skips its section; readNumber has reported
      // it already, so the message below is for numbers out of range.
      target = ok && n >= 1 && n <= PaintSets ? &gPaintContext[n - 1] : nullptr;
      if (target) p_getPaintContext(target);
      else if (ok) std::fprintf(stderr, "ReadSet: no set %d, its section is skipped\n", n);
      continue;
    }
    // A word that matches no entry is consumed alone, because the form of its value is unknown.
    // The value then comes round as a keyword of its own: "foo 3" gives two reports.
    const SetLine* line = nullptr;
    for (size_t i = 0; i < count && !line; ++i)
      if (std::strcmp(lines[i].word, w) == 0) line = &lines[i];
    if (line) readValue(file, *line, target);
    else unknown(w);
  }
}
