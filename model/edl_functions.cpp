/*
 * Keeps one edit decision list for the whole program and forwards each flat call to it or to the
 * event under its cursor. A successful parse_edl installs the list, edl_top and edl_next_event
 * move the cursor in the stored sort mode, and the getters then read the event it rests on. With
 * no list loaded, the getters answer with empty text, zero or FCM_DEFAULT, while edl_empty and
 * edl_end answer 1.
 */
#include "model/edl_functions.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::unique_ptr<EDL> list;

// The current event, when there is a list and its cursor is on one.
Event* event() { return list ? list->current : nullptr; }

// Cuts the text to size - 1 bytes and then terminates it: with a size of 20, a 25-character name
// leaves 19 characters and a zero. A size of 0 must return early, because size - 1 would wrap
// round to a huge count.
char* copyOut(char* buffer, size_t size, const std::string& text) {
  if (!buffer || size == 0) return buffer;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return buffer;
}

// A null timecode stands for "no event" and gives empty text. The full text is built in a local
// array first, so a short caller buffer only ever receives the cut copy.
char* timecodeOut(char* buffer, size_t size, const Timecode* t) {
  char b[TimecodeTextSize];
  return copyOut(buffer, size, t ? t->to_string(b) : "");
}

}  // namespace

// The new list takes the place of the one in use only once it has been read, so that a file
// that cannot be opened leaves the loaded list, and everything built from it, as it was.
int parse_edl(const char* file) {
  auto next = std::make_unique<EDL>();
  const int result = next->parse(file);
  // The move destroys the previous list with its events, so Event pointers and clip ids kept in it
  // end here.
  if (result == 0) list = std::move(next);
  return result;
}

void edl_release() { list.reset(); }

// Only the mode is stored; the cursor stays on its event, and the new order counts from the next
// edl_top or edl_next_event.
void edl_set_sort_mode(int mode) { if (list) list->sortMode = mode; }
int edl_get_sort_mode() { return list ? list->sortMode : 0; }
void edl_top() { if (list) list->goto_top_event(list->sortMode); }

int edl_next_event() {
  if (!list) return 0;
  list->goto_next_event(list->sortMode);
  return list->current ? 1 : 0;
}

int edl_empty() { return !list || !list->events ? 1 : 0; }
int edl_end() { return !list || list->end_of_list_event() ? 1 : 0; }
int edl_get_event_num() { return event() ? event()->number : 0; }

char* edl_get_reel(char* buffer, size_t size) {
  Event* e = event();
  return copyOut(buffer, size, e && e->reel ? e->reel->name : "");
}
char* edl_get_channels(char* buffer, size_t size) {
  return copyOut(buffer, size, event() ? event()->channels : "");
}
char* edl_get_effect_type(char* buffer, size_t size) {
  return copyOut(buffer, size, event() ? event()->effectType : "");
}
char* edl_get_effect_param(char* buffer, size_t size) {
  Event* e = event();
  return copyOut(buffer, size, e && e->hasEffectParam ? e->effectParam : "");
}

long edl_get_effect_length() { return list ? list->get_effect_length() : 0; }
long edl_get_effect_layer_length() { return list ? list->get_effect_layer_length() : 0; }

char* edl_get_sin(char* b, size_t n) { return timecodeOut(b, n, event() ? &event()->sourceIn : nullptr); }
char* edl_get_sout(char* b, size_t n) { return timecodeOut(b, n, event() ? &event()->sourceOut : nullptr); }
char* edl_get_rin(char* b, size_t n) { return timecodeOut(b, n, event() ? &event()->recordIn : nullptr); }
char* edl_get_rout(char* b, size_t n) { return timecodeOut(b, n, event() ? &event()->recordOut : nullptr); }

// The length is taken on the record side, so the event's speed does not enter into it.
char* edl_get_duration(char* b, size_t n) {
  Event* e = event();
  if (!e) return copyOut(b, n, "");
  Timecode d = e->recordOut - e->recordIn;
  return timecodeOut(b, n, &d);
}

// Gives the raw factor through the pointer and returns the percentage cut toward zero: 0.5 returns
// 50, -1.0 returns -100. Without an event, *speed is left as it was.
int edl_get_speed(float* speed) {
  if (!event()) return 0;
  float s = event()->speed;
  if (speed) *speed = s;
  double pct = std::trunc(double(s) * 100.0);
  // Written as a negated range test so that NaN, which fails both comparisons, also returns 0;
  // converting such values to int would be undefined.
  if (!(pct > -2147483648.0 && pct < 2147483647.0)) return 0;
  return int(pct);
}

void edl_set_speed(float* speed) { if (list && speed) list->set_speed(*speed); }
FrameCodeModes edl_get_source_fcm() { return event() ? event()->sourceIn.get_fcm() : FCM_DEFAULT; }
FrameCodeModes edl_get_rec_fcm() { return list ? list->fcm : FCM_DEFAULT; }
int edl_multi_layered() { return list ? list->multi_layered() : 0; }
int edl_next_multi_layered() { return list ? list->next_multi_layered() : 0; }
void edl_set_clipid(int id) { if (event()) event()->clipId = id; }
int edl_get_clipid() { return event() ? event()->clipId : 0; }
void edl_goto_page(int page, int pageSize) { if (list) list->goto_page(page, pageSize); }
int edl_get_nb_events() { return list ? list->eventCount : 0; }
