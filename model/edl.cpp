/*
 * Reads an edit decision list from a text file into linked events, reels and comments, then orders
 * them by record time and by source. parse cuts the file into lines, and parse_line sends each to
 * a handler. Most handlers act on current, the event read last, so the order of lines carries
 * meaning. Vectors own the nodes while the links between them are plain pointers. parse ends with
 * sort, whose rank tables the traversal calls need for modes 1 and 2. The frame-code state at file
 * scope is shared by every EDL, so parses must not overlap.
 */
#include "model/edl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/neighbours.h"

namespace {

// Set by the first frame-code mode of a parse, and the mode most recently given.
bool fcmIsSet = false;
// Source timecodes are read in this mode, record timecodes in the list's own fcm.
FrameCodeModes lastFcm = FCM_30;

// Lists written by other editors separate their fields with tabs as well as spaces.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Fields end at a blank or at the line's end: a blank before the newline leaves no field of
// the newline alone, which would pass for a field the line does not have.
std::vector<std::string> splitBlanks(const char* line) {
  const auto separates = [](char c) { return isBlank(c) || c == '\n' || c == '\r'; };
  std::vector<std::string> fields;
  const char* p = line;
  while (*p) {
    while (separates(*p)) ++p;
    if (!*p) break;
    const char* q = p;
    while (*q && !separates(*q)) ++q;
    fields.emplace_back(p, size_t(q - p));
    p = q;
  }
  return fields;
}

bool isTimecodeField(const std::string& f) {
  return f.find(':') != std::string::npos || f.find(';') != std::string::npos;
}

// Text without a leading number gives 0, and a value too large is held to the 32-bit range:
// "40000000000" becomes 2147483647. Base 10 is explicit so that "024" is 24 and not octal.
long toLong(const std::string& s) {
  long v = strtol(s.c_str(), nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return v;
}

std::string timecodeText(const Timecode& t) {
  char b[TimecodeTextSize];
  return t.to_string(b);
}

}  // namespace

int strstart(const char* text, const char* prefix, const char** rest) {
  size_t n = strlen(prefix);
  if (strncmp(text, prefix, n) == 0) {
    if (rest) *rest = text + n;
    return 1;
  }
  if (rest) *rest = nullptr;
  return 0;
}

// The arguments point to elements that are themselves char pointers, as qsort passes them for an
// array of strings, hence the double indirection.
int StringCompare(const void* a, const void* b) {
  return strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

void Event::insert_comment(EdlComment* node) {
  // Walking the links rather than the nodes makes an empty list and a longer one the same case:
  // the loop stops at the null link to fill.
  EdlComment** at = &comments;
  while (*at) at = &(*at)->next;
  *at = node;
}

EDL::EDL() = default;
EDL::~EDL() = default;

void EDL::warn(const char* what) const {
  // line_ is above 0 only while parse runs; parse resets it so that later calls warn without a
  // stale line number.
  if (line_ > 0) poWarning("EDL line %d: %s", line_, what);
  else poWarning("EDL: %s", what);
}

// Returns 1 only when the file cannot be opened. Bad lines are warned about and skipped, and the
// result is still 0.
int EDL::parse(const char* file) {
  FILE* f = fopen(file, "r");
  if (!f) return 1;
  // The flag outlives a parse; left set, it would keep the next list from fixing its own fcm.
  fcmIsSet = false;
  // Whole lines of any length up to a generous bound are read, so that no field of a long
  // line is cut in two; a longer line is refused.
  constexpr size_t MaxLine = 65536;
  std::string line;
  bool tooLong = false;
  line_ = 0;
  auto finish = [&] {
    ++line_;
    if (tooLong) {
      char what[80];
      snprintf(what, sizeof what, "line longer than %zu characters, ignored", MaxLine);
      warn(what);
    } else {
      // A stray 0 byte ends the line's text there; the line itself still ends at its newline.
      line.erase(std::min(line.find('\0'), line.size()));
      // A line ended by CR LF keeps its line end as a plain LF.
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.erase(line.size() - 2, 1);
      // parse_line strips one newline, this one, so a line read with its own newline still ends in
      // it. A blank line therefore arrives there as "\n", which it tests for.
      line += '\n';
      parse_line(line.data());
    }
    line.clear();
    tooLong = false;
  };
  // Read byte by byte, so that the newline is found whatever bytes come before it.
  for (int c; (c = getc(f)) != EOF;) {
    if (!tooLong) {
      line += char(c);
      // The extra 1 leaves room for the newline: 65536 characters plus "\n" still pass. Past that
      // the text is dropped and the rest of the line is skipped up to its newline.
      if (line.size() > MaxLine + 1) {
        tooLong = true;
        line.clear();
      }
    }
    if (c == '\n') finish();
  }
  // Takes a last line that has no newline. tooLong is tested as well because an overlong line has
  // had its text cleared.
  if (!line.empty() || tooLong) finish();
  fclose(f);
  line_ = 0;
  sort();
  return 0;
}

// The first match wins. TITLE: and FCM: are looked for anywhere in the line, M2 and AUD only at
// its start. After those, a line not starting with a digit is a comment and the rest are events.
// The buffer is changed in place, so it must be writable.
void EDL::parse_line(char* line) {
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[--n] = 0;
  if (n > 0 && line[n - 1] == '\r') line[--n] = 0;  // the last line, ended by a CR alone

  if (const char* t = strstr(line, "TITLE:")) {
    set_title(t + 6);
    return;
  }
  if (const char* t = strstr(line, "FCM:")) {
    set_fcm(t + 4);
    return;
  }
  if (strstart(line, "M2", nullptr)) {
    std::vector<std::string> f = splitBlanks(line);
    if (!current) {
      warn("motion line before any event, ignored");
      return;
    }
    if (f.size() < 3) {
      warn("motion line without reel and speed, ignored");
      return;
    }
    ChangeSpeed(float(atof(f[2].c_str())), f[1].c_str());
    return;
  }
  // The prefix match guarantees three characters, so line[3] is at worst the terminating 0.
  if (strstart(line, "AUD", nullptr) && isBlank(line[3])) {
    if (!current) {
      warn("audio line before any event, ignored");
      return;
    }
    // The digits are joined to the event's present channels and set_channels rebuilds the whole:
    // "AUD 3 4" on an event with "V12" gives "V1234". A 9 is collected here but set_channels keeps
    // only 1 to 8.
    std::string ch = current->channels;
    for (char d = '3'; d <= '9'; ++d)
      if (strchr(line, d)) ch += d;
    set_channels(ch.c_str());
    return;
  }
  if (line[0] == 0 || line[0] == '\n') return;
  if (!isdigit(static_cast<unsigned char>(line[0]))) {
    const char* t = strstr(line, "*000");
    insert_comment(t ? t + 4 : line);
    return;
  }
  parse_event(splitBlanks(line));
}

// The number of fields before the timecodes varies, so they are told apart by shape, up to the
// first field with a colon or semicolon. "001 TAPE1 V D 024" followed by timecodes gives number 1,
// reel TAPE1, channels V, type D and parameter 024.
void EDL::parse_event(const std::vector<std::string>& f) {
  size_t i = 0;
  std::string number = i < f.size() ? f[i++] : "";
  std::string reel = i < f.size() ? f[i++] : "";
  std::string channels = i < f.size() && !isTimecodeField(f[i]) ? f[i++] : "";
  std::string type, param;
  bool haveType = false, haveParam = false, expectParam = false;
  for (; i < f.size() && !isTimecodeField(f[i]); ++i) {
    const std::string& x = f[i];
    // Must be tested before the digit case, or the 024 of "D 024" would be added to the channels.
    if (expectParam) {
      param = x;
      haveParam = true;
      expectParam = false;
    } else if (isdigit(static_cast<unsigned char>(x[0]))) {
      // Channel numbers set apart by a blank rejoin their field: "V 12 C" gives channels "V12" and
      // type "C".
      channels += x;
      haveType = false;
    } else if (!haveType) {
      type = x;
      haveType = true;
      haveParam = false;
      // A cut has no parameter; after another type the next field is taken as one, whatever it
      // holds.
      expectParam = type[0] != 'C';
    }
  }
  // Checked before new_event, so a refused line leaves the list and current untouched.
  if (f.size() - i < 4) {
    warn("event line with fewer than four timecodes, ignored");
    return;
  }
  const std::string& sin = f[i];
  const std::string& sout = f[i + 1];
  const std::string& rin = f[i + 2];
  const std::string& rout = f[i + 3];
  if (i + 4 < f.size()) {
    // "DF", "(DF)" and "D" mark drop-frame, "NDF" and "N" non-drop; the mode is decided
    // from both characters before it is set, so that a first "NDF" marker does not fix the
    // list's mode to drop-frame on its way to non-drop.
    const std::string& marker = f[i + 4];
    FrameCodeModes mode = FCM_DEFAULT;
    if (marker.size() > 1 && marker[1] == 'D') mode = FCM_30_DROP;
    else if (marker.size() > 1 && marker[1] == 'N') mode = FCM_30;
    if (marker[0] == 'D') mode = FCM_30_DROP;
    else if (marker[0] == 'N') mode = FCM_30;
    if (mode != FCM_DEFAULT) set_fcm(mode);
  }

  // Kept now because new_event moves current to the new event.
  Event* before = current;
  Event* ev = new_event();
  ev->number = int32_t(toLong(number));
  ev->reel = set_reel(reel.c_str());
  set_channels(channels.c_str());
  ev->effectType = type;

  if (type.empty() || type[0] != 'C') {
    ev->hasEffectParam = haveParam;
    ev->effectParam = param;
    if (before) {
      // A transition's incoming side is layered on the event read just before it.
      before->nextLayer = ev;
      // new_event has already linked the event into the main line; that link is removed, so the
      // event is reached only through nextLayer.
      before->next = nullptr;
      ev->previous = before;
      ev->layer = before->layer + 1;
    }
  } else if (ev->layer != 1) {
    // A cut after a layered group continues the main line after the group's head.
    Event* head = before;
    while (head->layer >= 2 && head->previous) head = head->previous;
    // With head A (layer 1) and its layer B (2), new_event has made cut C layer 3 and linked it
    // after B. The links become A to C, and C returns to layer 1.
    before->next = nullptr;
    head->next = ev;
    ev->previous = head;
    ev->layer = 1;
  }

  ev->sourceIn.set_string(sin.c_str(), lastFcm);
  ev->sourceOut.set_string(sout.c_str(), lastFcm);
  ev->recordIn.set_string(rin.c_str(), fcm);
  ev->recordOut.set_string(rout.c_str(), fcm);
}

void EDL::set_title(const char* text) {
  if (text) title = text;
}

FrameCodeModes EDL::set_fcm(const char* text) {
  // "NON" is tested first so that "NON-DROP FRAME" does not reach the last line, which takes plain
  // "DROP FRAME" and unrecognized text as drop-frame.
  if (strstr(text, "NON")) return set_fcm(FCM_30);
  if (strstr(text, "PAL")) return set_fcm(FCM_25);
  if (strstr(text, "24")) return set_fcm(FCM_24);
  return set_fcm(FCM_30_DROP);
}

// The first mode of a parse fixes fcm for the whole list; later ones move only lastFcm. After
// non-drop and then drop, record times are still read as FCM_30 and source times as FCM_30_DROP.
FrameCodeModes EDL::set_fcm(FrameCodeModes mode) {
  if (!fcmIsSet) {
    fcm = mode;
    fcmIsSet = true;
  }
  lastFcm = mode;
  return mode;
}

void EDL::detect_fcm() { set_fcm(NeighbourVideoStandard() == 1 ? FCM_30 : FCM_25); }

// Finds the reel by exact name or appends a new one at the null link where the search stopped, so
// events with the same reel name share one Source. Sources are allocated singly, so pointers to
// them survive growth of the vector.
Source* EDL::set_reel(const char* name) {
  Source** at = &reels;
  for (; *at; at = &(*at)->next)
    if ((*at)->name == name) return *at;
  allSources_.push_back(std::make_unique<Source>());
  *at = allSources_.back().get();
  (*at)->name = name;
  return *at;
}

// Replaces the current event's channels with a normal form: V for video, then digits for audio.
// "AA/V" gives "V12", "A" alone gives "1", "B" gives "V1" and "NONE" gives an empty string.
void EDL::set_channels(const char* field) {
  if (!current) return;
  std::string c;
  if (strchr(field, 'V')) c += 'V';
  if (strstr(field, "AA")) c += "12";
  else if (strcmp(field, "A") == 0) c += "1";
  else if (strstr(field, "B1")) c += "V1";
  else if (strstr(field, "B2")) c += "V2";
  else if (strchr(field, 'B')) c += "V1";
  else
    for (char d = '1'; d <= '8'; ++d)
      if (strchr(field, d)) c += d;
  current->channels = c;
}

Event* EDL::new_event() {
  // Without an earlier mode, the video standard supplies one before the first event's timecodes
  // are read.
  if (!events && !fcmIsSet) detect_fcm();
  allEvents_.push_back(std::make_unique<Event>(eventCount++));
  Event* ev = allEvents_.back().get();
  if (current) {
    current->next = ev;
    ev->previous = current;
    if (current->layer >= 2) ev->layer = current->layer + 1;
  } else {
    events = ev;
  }
  current = ev;
  commentCursor = ev->comments;
  return ev;
}

void EDL::insert_comment(const char* text) {
  allComments_.push_back(std::make_unique<EdlComment>());
  EdlComment* node = allComments_.back().get();
  node->text = text;
  if (current) {
    current->insert_comment(node);
  } else {
    // Comments before the first event form the list's header; the kept tail saves walking it for
    // each append.
    if (headerTail_) headerTail_->next = node;
    else comments = node;
    headerTail_ = node;
  }
  commentCursor = node;
}

void EDL::ChangeSpeed(float framesPerSecond, const char* reel) {
  if (!current) return;
  Event* target = current;
  // A transition may be followed by a speed for either side. If the reel named is not that of the
  // transition, the speed goes to the event before it, the outgoing side. A cut takes the speed
  // whatever reel is named.
  if (current->effectType != "C" && !(current->reel && current->reel->name == reel)) {
    target = current->previous;
    if (!target) {
      warn("motion line names a reel of no event, ignored");
      return;
    }
  }
  FrameCodeModes m = current->sourceIn.get_fcm();
  // Apart from drop-frame and modes not above 0, which count as 30, the mode's own number is the
  // frame rate.
  float rate = m == FCM_30_DROP || m <= 0 ? 30.0f : float(m);
  float s = framesPerSecond / rate;
  // atof accepts "inf" and "nan"; they are refused before the event is changed.
  if (!std::isfinite(s)) {
    warn("motion line with an unreadable speed, ignored");
    return;
  }
  target->speed = s;
  long in = target->sourceIn.get_frames();
  long delta;
  if (s != 0) {
    // The source length follows from the record length: 60 frames a second at rate 30 is speed 2,
    // so 100 record frames need 200 source frames, and speed -1 puts sourceOut 100 frames before
    // sourceIn. Clamping comes before the conversion, because a double outside the integer's range
    // has no defined result.
    double d = double(s) * double(target->recordOut.get_frames() - target->recordIn.get_frames());
    d = std::trunc(std::clamp(d, -2147483648.0, 2147483647.0));
    delta = long(d);
  } else {
    // A still uses one source frame, on the side of sourceIn where the old sourceOut lay.
    delta = target->sourceOut.get_frames() - in >= 0 ? 1 : -1;
  }
  target->sourceOut.set_frames(std::clamp(in + delta, long(INT32_MIN), long(INT32_MAX)));
}

float EDL::get_speed() const { return current ? current->speed : 0.0f; }
void EDL::set_speed(float speed) { if (current) current->speed = speed; }

long EDL::get_effect_length() const {
  return current && current->hasEffectParam ? toLong(current->effectParam) : 0;
}

long EDL::get_effect_layer_length() const {
  return current && current->nextLayer && current->nextLayer->hasEffectParam
             ? toLong(current->nextLayer->effectParam)
             : 0;
}

int EDL::multi_layered() const { return current && current->nextLayer ? 1 : 0; }
int EDL::next_multi_layered() const {
  return current && current->next && current->next->nextLayer ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Sorting and traversal

void EDL::sort() {
  // The key table grows with the list; keys are compared as byte strings.
  std::vector<std::pair<std::string, Event*>> keys;
  for (Event* e = events; e; e = e->next) {
    // The index ends the key to tell apart events with equal times, so the result does not depend
    // on how std::sort orders equal elements.
    keys.emplace_back(timecodeText(e->recordIn) + " " + timecodeText(e->recordOut) + " " +
                          std::to_string(e->index),
                      e);
  }
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return strcmp(a.first.c_str(), b.first.c_str()) < 0;
  });
  byRecordRank_.clear();
  // Only main-line events are sorted; the layers of each follow their head directly, whatever
  // their own record times.
  for (auto& k : keys)
    for (Event* e = k.second; e; e = e->nextLayer) {
      e->recordRank = int32_t(byRecordRank_.size());
      byRecordRank_.push_back(e);
    }

  keys.clear();
  // The traversal moves current, so it is put back afterwards. Mode 0 follows links and not the
  // rank tables, which are still being rebuilt, and it visits layers too, so here they are sorted
  // on their own.
  Event* saved = current;
  for (goto_top_event(0); current; goto_next_event(0)) {
    keys.emplace_back((current->reel ? current->reel->name : std::string()) + " " +
                          timecodeText(current->sourceIn) + " " + std::to_string(current->index),
                      current);
  }
  current = saved;
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return strcmp(a.first.c_str(), b.first.c_str()) < 0;
  });
  bySourceRank_.clear();
  for (auto& k : keys) {
    k.second->sourceRank = int32_t(bySourceRank_.size());
    bySourceRank_.push_back(k.second);
  }
}

// A rank outside the table gives null, which is what ends a traversal in modes 1 and 2.
Event* EDL::byRank(bool record, int32_t rank) const {
  const std::vector<Event*>& v = record ? byRecordRank_ : bySourceRank_;
  return rank >= 0 && size_t(rank) < v.size() ? v[size_t(rank)] : nullptr;
}

void EDL::goto_top_event(int mode) {
  if (mode == 1) current = byRank(true, 0);
  else if (mode == 2) current = byRank(false, 0);
  else current = events;
}

void EDL::goto_next_event(int mode) {
  if (!current) return;
  switch (mode) {
    case 0: {
      // Mode 0 goes down through the layers, then climbs back to the head for its next: A with
      // layer B, followed by C, is visited as A, B, C. The default case follows next alone and
      // passes layers by.
      if (current->nextLayer) {
        current = current->nextLayer;
        return;
      }
      Event* e = current;
      while (e->layer >= 2 && e->previous) e = e->previous;
      current = e->next;
      return;
    }
    case 1: current = byRank(true, current->recordRank + 1); return;
    case 2: current = byRank(false, current->sourceRank + 1); return;
    default: current = current->next; return;
  }
}

void EDL::goto_previous_event(int mode) {
  if (!current) return;
  if (mode == 1 || mode == 2) {
    int32_t rank = mode == 1 ? current->recordRank : current->sourceRank;
    // At the first event current stays where it is, whereas goto_next_event runs off the end to
    // null.
    if (Event* e = byRank(mode == 1, rank - 1)) current = e;
    return;
  }
  if (current->previous) current = current->previous;
}

void EDL::goto_page(int page, int pageSize) {
  goto_top_event(sortMode);
  if (pageSize <= 0) return;
  // Pages count from 0: page 2 of size 10 takes 20 steps and lands on the 21st event. A page past
  // the end leaves current null.
  for (long steps = 0; current && steps / pageSize < page; ++steps) goto_next_event(sortMode);
}

void EDL::show_events() {
  Event* saved = current;
  for (goto_top_event(sortMode); current; goto_next_event(sortMode)) {
    Event* e = current;
    printf("%d ", e->index);
    printf("%d ", e->recordRank);
    printf("%d ", e->sourceRank);
    printf("%-.4d ", e->number);
    printf("%s ", e->reel ? e->reel->name.c_str() : "");
    printf("%-5s ", e->channels.c_str());
    printf("%s ", e->effectType.c_str());
    if (e->hasEffectParam) printf("%-3s ", e->effectParam.c_str());
    else printf("    ");
    for (const Timecode* t : {&e->sourceIn, &e->sourceOut, &e->recordIn, &e->recordOut})
      printf("%s ", timecodeText(*t).c_str());
    printf(" %s ", timecodeText(e->recordOut - e->recordIn).c_str());
    printf("\n");
    // Reads the comments through current, which is why the loop moves current itself and restores
    // it at the end.
    show_comments(1);
  }
  current = saved;
}

void EDL::show_comments(int which) {
  EdlComment* c = which ? (current ? current->comments : nullptr) : comments;
  for (; c; c = c->next) printf("> %s\n", c->text.c_str());
}
