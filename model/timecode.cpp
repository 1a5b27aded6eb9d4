/*
 * Converts between signed frame counts and timecode texts. Text enters through parseText, which
 * lets the separators choose the counting, carries excess fields upwards and gets the count from
 * intsToFrames; counts leave through spell, which splits them with framesToInts. Timecode keeps a
 * count with its mode and can be streamed, while the plain functions do the same work on
 * caller-owned buffers, integers and numeric records. ValidateFCM fits a requested mode to the
 * current video standard, so the same call can give another result after that standard changes.
 */
#include "model/timecode.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/po_stream.h"
#include "base/neighbours.h"

// The video configuration owns the standard; this definition gives it its initial value
// (NTSC) in programs that link no video module.

namespace {

// Drop-frame skips two frame numbers at the start of a minute, except in every tenth minute: 10 *
// 60 * 30 - 18 = 17982 frames in ten minutes, 60 * 30 - 2 = 1798 in a minute that skips.
constexpr int64_t FramesPerTenDropMinutes = 17982;
constexpr int64_t FramesPerDropMinute = 1798;

// Frames per second of a mode; drop-frame and every value without a rate count as 30.
int64_t rateOf(int32_t mode) { return mode > 0 ? mode : 30; }

// Counts as if no number were skipped, then takes off 18 per full ten minutes and 2 per further
// minute. In drop-frame 00:01:00;02 gives 1802 - 2 = 1800, and 01:00:00;00 gives 108000 - 108 =
// 107892.
int64_t intsToFrames(int64_t h, int64_t m, int64_t s, int64_t f, int64_t r, bool drop) {
  int64_t count = 3600 * r * h + 60 * r * m + r * s + f;
  if (drop) count -= 18 * (6 * h + m / 10) + 2 * (m % 10);
  return count;
}

void framesToInts(int64_t count, int64_t r, bool drop, int64_t& h, int64_t& m, int64_t& s,
                  int64_t& f) {
  if (drop) {
    int64_t d = count / FramesPerTenDropMinutes;
    int64_t rest = count % FramesPerTenDropMinutes;
    // Puts the skipped numbers back so that plain division works below. Count 1800 has rest 1800,
    // (1800 - 2) / 1798 = 1, and 1802 splits into 00:01:00;02. The - 2 allows for the first minute
    // of each block, which has 1800 frames; for rest 0 or 1 the quotient truncates to 0.
    count += 18 * d + 2 * ((rest - 2) / FramesPerDropMinute);
    r = 30;
  }
  h = (count / (3600 * r)) % 24;
  int64_t rem = count % (3600 * r);
  m = rem / (60 * r);
  rem %= 60 * r;
  s = rem / r;
  f = rem % r;
}

// Spells a count into a buffer of TimecodeTextSize bytes.
char* spell(int64_t count, int32_t mode, char* buffer) {
  bool negative = count < 0;
  if (negative) count = -count;
  int64_t h, m, s, f;
  framesToInts(count, rateOf(mode), mode == FCM_30_DROP, h, m, s, f);
  char sep = mode == FCM_30_DROP ? ';' : ':';
  // Every field is below 100 (hours wrap at 24, rates are at most 30), so each takes two digits.
  char* p = buffer;
  if (negative) *p++ = '-';
  const int64_t fields[4] = {h, m, s, f};
  for (int i = 0; i < 4; ++i) {
    if (i) *p++ = sep;
    *p++ = char('0' + fields[i] / 10 % 10);
    *p++ = char('0' + fields[i] % 10);
  }
  *p = '\0';
  return buffer;
}

// Reads "%d%c%d%c%d%c%d" the way the C library's scanner does: blanks before a number are
// skipped, one character of any kind follows each number. Numbers are held within a billion,
// so that no later arithmetic overflows. Returns the count of items converted.
int scanFields(const char* p, int64_t n[4], char sep[3]) {
  // Numbers and separators both count as items, so a full text gives 7, 01:02 gives 3 and 01:02:
  // gives 4.
  int items = 0;
  for (int k = 0; k < 4; ++k) {
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return items == 0 ? -1 : items;
    const char* q = p;
    bool minus = false;
    if (*q == '-' || *q == '+') minus = *q++ == '-';
    if (!isdigit(static_cast<unsigned char>(*q))) return items;
    int64_t v = 0;
    while (isdigit(static_cast<unsigned char>(*q))) {
      if (v < 1000000000) v = v * 10 + (*q - '0');
      ++q;
    }
    if (v > 1000000000) v = 1000000000;
    n[k] = minus ? -v : v;
    ++items;
    p = q;
    if (k == 3) break;
    if (!*p) return items;
    sep[k] = *p++;
    ++items;
  }
  return items;
}

// Text to count; `mode` is updated by the separators read.
int64_t parseText(const char* text, int32_t& mode) {
  char copy[100];
  snprintf(copy, sizeof copy, "%s", text ? text : "");
  const char* p = copy;
  bool negative = false;
  if (*p == '-') { negative = true; ++p; }
  if (*p == ':' || *p == ';') ++p;
  int64_t n[4] = {0, 0, 0, 0};
  char sep[3] = {0, 0, 0};
  int items = *p ? scanFields(p, n, sep) : 0;
  bool semicolon = false;
  for (int k = 0; k < 3; ++k)
    if (items >= 2 * (k + 1) && sep[k] == ';') semicolon = true;
  // The separators outrank the mode passed in: one semicolon selects drop-frame, and a text
  // without any, even a lone number, turns drop-frame into plain 30.
  if (semicolon) mode = FCM_30_DROP;
  else if (mode == FCM_30_DROP) mode = FCM_30;

  int64_t h = 0, m = 0, s = 0, f = 0;
  // Short texts fill the fields from the right: 10 is frames, 02:10 is seconds and frames. An even
  // item count means a trailing separator.
  if (items == 1 || items == 2) f = n[0];
  else if (items == 3 || items == 4) { s = n[0]; f = n[1]; }
  else if (items == 5 || items == 6) { m = n[0]; s = n[1]; f = n[2]; }
  else if (items == 7) { h = n[0]; m = n[1]; s = n[2]; f = n[3]; }

  bool drop = mode == FCM_30_DROP;
  int64_t r = rateOf(mode);
  // Excess moves up field by field: 75 frames at 25 a second become 3 seconds. In drop-frame
  // 00:00:59;30 carries to 00:01:00;00 and is then moved to 00:01:00;02, count 1800.
  if (f >= r) { s += f / r; f %= r; }
  if (s > 59) { m += s / 60; s %= 60; }
  if (m > 59) { h += m / 60; m %= 60; }
  // Frames 0 and 1 of a minute not divisible by ten do not exist in drop-frame; the carries
  // above can land on them, so the step to frame 2 comes after.
  if (drop && m % 10 != 0 && s == 0 && (f == 0 || f == 1)) f = 2;
  h %= 24;
  int64_t count = intsToFrames(h, m, s, f, r, drop);
  return negative ? -count : count;
}

// Frames in 24 hours. Drop-frame skips 108 numbers an hour, 24 * 108 = 2592 in all, which leaves
// 2589408.
int64_t dayOf(int32_t mode) {
  return mode == FCM_30_DROP ? 86400 * 30 - 2592 : 86400 * rateOf(mode);
}

}  // namespace

FrameCodeModes GetDefaultFCM() { return NeighbourVideoStandard() == 1 ? FCM_30 : FCM_25; }

// Replaces a mode that does not fit the current video standard by the default: 30 and drop-frame
// need standard 1, 25 needs standard 0. FCM_24 passes unchanged.
FrameCodeModes ValidateFCM(FrameCodeModes mode) {
  switch (mode) {
    case FCM_DEFAULT: return GetDefaultFCM();
    case FCM_30:
    case FCM_30_DROP: return NeighbourVideoStandard() == 1 ? mode : GetDefaultFCM();
    case FCM_25: return NeighbourVideoStandard() == 0 ? mode : GetDefaultFCM();
    default: return mode;
  }
}

// ---------------------------------------------------------------------------------------------
// Timecode

Timecode::Timecode() : fcm_(GetDefaultFCM()) {}
Timecode::Timecode(long frames) : frames_(int32_t(frames)), fcm_(GetDefaultFCM()) {}
Timecode::Timecode(long frames, FrameCodeModes mode) : frames_(int32_t(frames)), fcm_(ValidateFCM(mode)) {}
Timecode::Timecode(const char* text) : fcm_(GetDefaultFCM()) { from_string(text); }
Timecode::Timecode(const char* text, FrameCodeModes mode) : fcm_(ValidateFCM(mode)) { from_string(text); }
Timecode::Timecode(const Timecode& o) : PoBase(o), frames_(o.frames_), fcm_(o.fcm_) {}
Timecode::~Timecode() = default;

void Timecode::set_frames(long frames, FrameCodeModes mode) {
  frames_ = int32_t(frames);
  fcm_ = ValidateFCM(mode);
}

void Timecode::set_string(const char* text, FrameCodeModes mode) {
  // The mode has to be set first, because from_string starts from fcm_ and may change it.
  fcm_ = ValidateFCM(mode);
  from_string(text);
}

char* Timecode::to_string(char* buffer) const { return spell(frames_, fcm_, buffer); }
char* Timecode::to_string(long frames, FrameCodeModes mode, char* buffer) {
  return spell(int32_t(frames), ValidateFCM(mode), buffer);
}

void Timecode::from_string(const char* text) {
  int32_t mode = fcm_;
  frames_ = int32_t(parseText(text, mode));
  fcm_ = FrameCodeModes(mode);
}

// Adds a single day to a negative count: at 25 frames a second -1 becomes 2159999, spelled
// 23:59:59:24. Other counts stay as they are, even beyond a day.
void Timecode::wrap_frames() {
  if (frames_ < 0) frames_ = int32_t(frames_ + dayOf(fcm_));
}

Timecode Timecode::operator=(const Timecode& o) {
  frames_ = o.frames_;
  fcm_ = o.fcm_;
  return *this;
}

// Adds bare frame counts without converting between modes; the result takes the left operand's
// mode.
Timecode Timecode::operator+(const Timecode& o) const {
  Timecode t;
  t.frames_ = int32_t(int64_t(frames_) + o.frames_);
  t.fcm_ = fcm_;
  return t;
}

Timecode Timecode::operator-(const Timecode& o) const {
  Timecode t;
  t.frames_ = int32_t(int64_t(frames_) - o.frames_);
  t.fcm_ = fcm_;
  return t;
}

PbError Timecode::write(PoOutput& out) {
  {
    // The block ends the life of base before the count and mode go to out. read must take them in
    // this same order.
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << int(frames_) << int(fcm_);
  return 0;
}

PbError Timecode::read(PoInput& in) {
  poClassRead(in, *this);
  int frames = frames_, mode = fcm_;
  in >> frames >> mode;
  frames_ = frames;
  fcm_ = FrameCodeModes(mode);
  return 0;
}

PoBase* createTimecode() { return new Timecode; }
PbError readTimecode(PoInput& in, PoBase* obj) { return static_cast<Timecode*>(obj)->Timecode::read(in); }

static PoClass classTimecode(ClassIdTimecode, "Timecode", createTimecode, readTimecode, ClassIdTimecode);

// The explicit template argument picks the function template; a plain in >> tc would call this
// overload again without end.
PoInput& operator>>(PoInput& in, Timecode*& tc) { return operator>><Timecode>(in, tc); }
PoOutput& operator<<(PoOutput& out, Timecode*& tc) {
  out.put(tc);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Texts

long TCstringFrames(const char* text, FrameCodeModes mode) {
  int32_t m = ValidateFCM(mode);
  return long(int32_t(parseText(text, m)));
}

char* TCframesString(long frames, FrameCodeModes mode, char* buffer) {
  return spell(int32_t(frames), ValidateFCM(mode), buffer);
}

long TCstringGetLength(const char* start, const char* end, FrameCodeModes mode) {
  return TCstringFrames(end, mode) - TCstringFrames(start, mode);
}

char* TCstringAddLength(char* text, long frames, FrameCodeModes mode) {
  // parseText leaves in m the mode the text shows, so the sum is spelled in that same counting.
  // The text is overwritten and needs TimecodeTextSize bytes even if it came in shorter.
  int32_t m = ValidateFCM(mode);
  int64_t count = parseText(text, m) + frames;
  return spell(int32_t(count), m, text);
}

char* TCstringAddTCstring(char* text1, FrameCodeModes mode1, const char* text2, FrameCodeModes mode2) {
  // Each text is counted in its own mode and the sum is spelled in the first one's. Both are
  // parsed before text1 is written, so text2 may be the same buffer.
  int32_t m1 = ValidateFCM(mode1), m2 = ValidateFCM(mode2);
  int64_t count = parseText(text1, m1) + parseText(text2, m2);
  return spell(int32_t(count), m1, text1);
}

void TCstringTCuchar(const char* text, unsigned char* h, unsigned char* m, unsigned char* s,
                     unsigned char* f) {
  size_t n = text ? strnlen(text, 11) : 0;
  // A character that is not a digit counts as 0 in its place, so "1:" reads as 10. Two digits give
  // at most 99, which fits an unsigned char.
  auto two = [&](size_t at) -> unsigned char {
    int v = 0;
    for (size_t i = at; i < at + 2 && i < n; ++i)
      v = v * 10 + (isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : 0);
    return static_cast<unsigned char>(v);
  };
  if (h) *h = two(0);
  if (m) *m = two(3);
  if (s) *s = two(6);
  if (f) *f = two(9);
}

// ---------------------------------------------------------------------------------------------
// Four integers

long TCIntsToFrames(int h, int m, int s, int f, int rate) {
  return long(intsToFrames(h, m, s, f, rateOf(rate), rate == -1));
}

void TCFramesToInts(long frames, int* h, int* m, int* s, int* f, int rate) {
  int64_t hh, mm, ss, ff;
  framesToInts(frames, rateOf(rate), rate == -1, hh, mm, ss, ff);
  *h = int(hh);
  *m = int(mm);
  *s = int(ss);
  *f = int(ff);
}

void TCIntsAddDuration(int* h, int* m, int* s, int* f, int rate, long frames) {
  // Going through the frame count keeps drop-frame numbering right: 0, 0, 59, 29 at rate -1 plus
  // one frame becomes 0, 1, 0, 2.
  TCFramesToInts(TCIntsToFrames(*h, *m, *s, *f, rate) + frames, h, m, s, f, rate);
}

char* TCIntsToString(int h, int m, int s, int f, FrameCodeModes mode, char* buffer) {
  if (!buffer) return nullptr;
  char text[64];
  // The separators have to match the mode, since TCstringFrames takes the counting from them. The
  // trip through text also carries excess: 24 frames at FCM_24 become 00:00:01:00.
  const char* format = mode == FCM_30_DROP ? "%02d;%02d;%02d;%02d" : "%02d:%02d:%02d:%02d";
  snprintf(text, sizeof text, format, h, m, s, f);
  return TCframesString(TCstringFrames(text, mode), mode, buffer);
}

void TCStringToInts(const char* text, int* h, int* m, int* s, int* f) {
  if (!text) return;
  size_t n = strnlen(text, 99);
  auto at = [&](size_t pos) { return pos < n ? atoi(text + pos) : 0; };
  *h = at(0);
  *m = at(3);
  *s = at(6);
  *f = at(9);
}

// ---------------------------------------------------------------------------------------------
// NumericTcStruct

char* NumericTcStructToTCString(NumericTcStruct tc, char* buffer, FrameCodeModes* mode) {
  FrameCodeModes m = tc.Fcm ? *tc.Fcm : FCM_DEFAULT;
  if (mode) *mode = m;
  auto v = [](NumericRecord* r) { return r ? r->Value : 0; };
  return TCIntsToString(v(tc.Hours), v(tc.Minutes), v(tc.Seconds), v(tc.Frames), m, buffer);
}

NumericTcStruct TCStringToNumericTcStruct(const char* text, FrameCodeModes mode, NumericTcStruct tc) {
  if (tc.Fcm) *tc.Fcm = mode;
  int h = 0, m = 0, s = 0, f = 0;
  TCStringToInts(text, &h, &m, &s, &f);
  if (tc.Hours) tc.Hours->Value = h;
  if (tc.Minutes) tc.Minutes->Value = m;
  if (tc.Seconds) tc.Seconds->Value = s;
  if (tc.Frames) tc.Frames->Value = f;
  return tc;
}

void NumericTcStructAddDuration(NumericTcStruct tc, long frames) {
  FrameCodeModes mode = tc.Fcm ? *tc.Fcm : FCM_DEFAULT;
  char text[TimecodeTextSize];
  NumericTcStructToTCString(tc, text, nullptr);
  // A sum below zero is taken into the previous day, so that the four fields always show a
  // time of day (a leading "-" would shift their fixed positions).
  int32_t m = ValidateFCM(mode);
  int64_t count = parseText(text, m) + frames;
  int64_t day = dayOf(m);
  // The remainder keeps the sign of count, so one added day is enough. At 25 frames a second,
  // 00:00:00:10 less 20 frames gives -10, then 2159990, spelled 23:59:59:15.
  count %= day;
  if (count < 0) count += day;
  spell(count, m, text);
  // Writes back the caller's mode rather than m, so FCM_DEFAULT stays FCM_DEFAULT in the record.
  TCStringToNumericTcStruct(text, mode, tc);
}
