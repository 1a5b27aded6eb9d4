/*
 * Holds a clip's slate record: the text and frame-number setters drop the old value before storing
 * a copy, and the destructor gives the slate frame's reference back.
 */
#include "cliplib/slate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zevezazave/frameRefMap.h"

namespace {

// Null clears the field; text must not point into old, which is freed before the copy.
char* copyText(char* old, const char* text) {
  free(old);
  return text ? strdup(text) : nullptr;
}

}  // namespace

Slate::Slate(SlateTypes t) : type(t) {}

Slate::~Slate() {
  free(name);
  free(description);
  free(location);
  delete[] frameNbs;
  if (slateFrame != -1) decFrameRef(slateFrame);
}

void Slate::setName(const char* text) { name = copyText(name, text); }
void Slate::setDescription(const char* text) { description = copyText(description, text); }
void Slate::setLocation(const char* text) { location = copyText(location, text); }
void Slate::setCreationDate(long t) { getDate(t, creationDate); }

void Slate::setFrameNbs(const int32_t* frames, int32_t n) {
  // Null frames count as n = 0, which only drops the old table.
  if (int32_t* table = makeFrameNbs(frames ? n : 0)) memcpy(table, frames, size_t(n) * sizeof(int32_t));
}

int32_t* Slate::makeFrameNbs(int32_t n) {
  delete[] frameNbs;
  // Emptied before the allocation, so that a throwing new leaves the destructor no deleted table.
  frameNbs = nullptr;
  nbFrames = 0;
  if (n <= 0) return nullptr;
  frameNbs = new int32_t[size_t(n)];
  nbFrames = n;
  return frameNbs;
}

void Slate::getDate(long t, char* text) {
  time_t tt = time_t(t);
  struct tm local;
  // Needs 18 bytes with the terminator, within DateSize; a failed conversion gives an empty text.
  if (!localtime_r(&tt, &local) || strftime(text, DateSize, "%y/%m/%d %H:%M:%S", &local) == 0) text[0] = 0;
}

void Slate::getTimecodeDur(int hours, int minutes, int seconds, int frames, long count, char* text) {
  sprintf(text, "%02d:%02d:%02d:%02d - %d frame%s", hours, minutes, seconds, frames, int(count),
          count == 1 ? "" : "s");
}
