/*
 * Keeps the pastes, named pictures or sequences of pictures, in doubly linked lists: a working
 * list and a saved list of deep copies. A paste is allocated, appended to one list and owned by
 * it; removal means unlinking it first and then releasing it together with its members.
 * paintCurrentPaste only points at a paste and is cleared when that paste is disposed of. Texture
 * names are handed out from a counter and a stack of returned ones.
 */
#include "paint/paste.h"

#include <cstdio>
#include <cstring>

#include "paint/alloc.h"
#include "paint/stroke_list.h"

PaintPaste* paintPasteList = nullptr;
PaintPaste* paintSavePasteList = nullptr;
PaintPaste* paintCurrentPaste = nullptr;
int32_t paintPasteNumber = 1;
int32_t paintTextureNameCounter = 4;
int32_t paintTextureNameFree[PaintTextureNameLimit] = {};
int32_t paintTextureNameFreeCount = 0;

namespace {

// "%s%d" or "%s.%d" in a tracked block; null when it cannot be had.
char* numberedName(const char* format, const char* base, int32_t n) {
  // The first call only measures: "cut" with 3 in "%s.%d" gives 5 characters, so 6 bytes are
  // allocated to leave room for the terminator.
  const int length = std::snprintf(nullptr, 0, format, base, int(n));
  if (length < 0) return nullptr;
  char* text = static_cast<char*>(p_calloc(size_t(length) + 1, 1));
  if (text) std::snprintf(text, size_t(length) + 1, format, base, int(n));
  return text;
}

PaintPaste* lastOf(PaintPaste* list) {
  while (list && list->next) list = list->next;
  return list;
}

PaintPaste* findIn(PaintPaste* list, const char* name) {
  if (!name) return nullptr;
  for (PaintPaste* p = list; p; p = p->next)
    if (p->name && std::strcmp(p->name, name) == 0) return p;
  return nullptr;
}

// A paste with its members.
void releaseWhole(PaintPaste** paste) {
  while (PaintPaste* m = (*paste)->members) {
    (*paste)->members = m->next;
    p_disposePaste(&m);
  }
  p_disposePaste(paste);
}

// The head moves on before each paste is released, so the list stays valid throughout and ends up
// null.
void releaseList(PaintPaste** list) {
  while (PaintPaste* p = *list) {
    *list = p->next;
    releaseWhole(&p);
  }
}

// Deep copies of the pastes of a list, in order; a paste that cannot be copied is left out.
PaintPaste* copyList(const PaintPaste* list) {
  PaintPaste* copy = nullptr;
  for (const PaintPaste* p = list; p; p = p->next)
    if (PaintPaste* c = p_copyPaste(p)) p_appendPaste(&copy, c);
  return copy;
}

void printOne(const PaintPaste* p, const char* indent) {
  std::printf("%s%s size %d %d depth %d data %p cdata %p seq %d start %d end %d\n", indent,
              p->name ? p->name : "(null)", int(p->width), int(p->height), int(p->depth),
              static_cast<void*>(p->data), static_cast<void*>(p->cdata), int(p->kind),
              int(p->start_frame), int(p->end_frame));
}

void printList(const PaintPaste* list) {
  for (const PaintPaste* p = list; p; p = p->next) {
    printOne(p, "    ");
    for (const PaintPaste* m = p->members; m; m = m->next) printOne(m, "        ");
  }
}

}  // namespace

// Returned names are reused first, the latest one first: after 7 and then 9 are released, the next
// call answers 9. Otherwise the counter is raised before use, so the first new name is 5. An
// answer of 0 means that none is left.
int32_t p_getPasteTextureName() {
  if (paintTextureNameFreeCount > 0) return paintTextureNameFree[--paintTextureNameFreeCount];
  ++paintTextureNameCounter;
  return paintTextureNameCounter < PaintTextureNameLimit ? paintTextureNameCounter : 0;
}

void p_releasePasteTextureName(int32_t name) {
  // 0 stands for no texture and is never put on the stack; a full stack drops the name.
  if (name <= 0 || paintTextureNameFreeCount >= PaintTextureNameLimit) return;
  paintTextureNameFree[paintTextureNameFreeCount++] = name;
}

// Builds a paste that is in no list yet, or answers null with nothing left allocated. A member is
// named after its sequence and number, a given name is copied, and otherwise a free numbered name
// is looked for.
PaintPaste* p_allocatePaste(float x, float y, int32_t width, int32_t height, int32_t depth,
                            const char* name, int32_t kind, int32_t member, int32_t n) {
  auto* p = static_cast<PaintPaste*>(p_calloc(1, sizeof(PaintPaste)));
  if (!p) return nullptr;
  p->width = width;
  p->height = height;
  p->depth = depth;
  p->origin_x = x;
  p->origin_y = y;
  p->correct_name = p_strdup("Paste");
  if (member) {
    p->name = name ? numberedName("%s.%d", name, n) : nullptr;
  } else if (name) {
    p->name = p_strdup(name);
  } else {
    // The counter moves on for every name tried, taken or not.
    do {
      p_free(&p->name);
      p->name = numberedName("%s%d", "paste", paintPasteNumber++);
    } while (p->name && findIn(paintPasteList, p->name));
  }
  if (!p->name || !p->correct_name) {
    p_disposePaste(&p);
    return nullptr;
  }
  const int64_t bytes = int64_t(width) * height * depth;
  // Pixels belong to single pastes alone; a sequence records its size and leaves the pixels to its
  // members. A single paste with a zero dimension is still a success, with null data.
  if (kind == PaintPasteSingle && width > 0 && height > 0 && depth > 0) {
    p->data = static_cast<uint8_t*>(p_calloc(size_t(bytes), 1));
    if (!p->data) {
      p_disposePaste(&p);
      return nullptr;
    }
  }
  p->kind = int16_t(kind);
  return p;
}

// Frees one paste without touching its neighbours or members, so the caller must unlink it and
// deal with the members beforehand.
void p_disposePaste(PaintPaste** paste) {
  if (!paste || !*paste) return;
  PaintPaste* p = *paste;
  // Clearing the pointer here keeps the current paste from referring to freed memory, whichever
  // path led to the disposal.
  if (p == paintCurrentPaste) paintCurrentPaste = nullptr;
  if (p->texture_name) p_releasePasteTextureName(p->texture_name);
  p_free(&p->data);
  p_free(&p->cdata);
  p_free(&p->name);
  p_free(&p->correct_name);
  p_free(&p->outline);
  p_free(paste);
}

// The copy is in no list. It gets no cdata and no texture name: if two pastes held the same
// texture name, it would be released twice.
PaintPaste* p_copyPaste(const PaintPaste* paste) {
  if (!paste) return nullptr;
  PaintPaste* c = p_allocatePaste(paste->origin_x, paste->origin_y, paste->width, paste->height,
                                  paste->depth, paste->name, paste->kind, 0, 0);
  if (!c) return nullptr;
  c->start_frame = paste->start_frame;
  c->end_frame = paste->end_frame;
  if (paste->kind == PaintPasteSingle) {
    if (c->data && paste->data)
      std::memcpy(c->data, paste->data,
                  size_t(int64_t(paste->width) * paste->height * paste->depth));
    if (paste->outline && paste->outline_count > 0) {
      // An outline entry is 4 bytes, two 16-bit values. The count is set only once the entries are
      // copied, so a failed allocation leaves a paste without an outline, not one with a count and
      // no data.
      c->outline = static_cast<int16_t*>(p_calloc(size_t(paste->outline_count), 4));
      if (c->outline) {
        std::memcpy(c->outline, paste->outline, size_t(paste->outline_count) * 4);
        c->outline_count = paste->outline_count;
      }
    }
    return c;
  }
  for (const PaintPaste* m = paste->members; m; m = m->next) {
    PaintPaste* mc = p_copyPaste(m);
    // When memory runs out, the sequence keeps the members copied so far, which are still the
    // leading ones in order.
    if (!mc) break;
    p_appendPaste(&c->members, mc);
  }
  return c;
}

PaintPaste* p_addPaste(float x, float y, int32_t width, int32_t height, int32_t depth,
                       int32_t kind, const char* name) {
  PaintPaste* p = p_allocatePaste(x, y, width, height, depth, name, kind, 0, 0);
  if (!p) return nullptr;
  // A given name is not compared with those in the list. Of two pastes with the same name, a
  // lookup finds the earlier one.
  p_appendPaste(&paintPasteList, p);
  paintCurrentPaste = p;
  return p;
}

// The member belongs to the sequence and does not become the current paste. n serves only for the
// name, "cut.3" for sequence "cut" and 3; its place in the sequence is the order of adding.
PaintPaste* p_addPasteSequence(PaintPaste* sequence, float x, float y, int32_t width,
                               int32_t height, int32_t depth, int32_t n) {
  if (!sequence || !sequence->name) return nullptr;
  PaintPaste* p =
      p_allocatePaste(x, y, width, height, depth, sequence->name, PaintPasteSingle, 1, n);
  if (!p) return nullptr;
  p_appendPaste(&sequence->members, p);
  return p;
}

// Both links are overwritten, so the paste must not be in another list at the time.
void p_appendPaste(PaintPaste** list, PaintPaste* paste) {
  paste->next = nullptr;
  paste->previous = lastOf(*list);
  if (paste->previous) paste->previous->next = paste;
  else *list = paste;
}

// The list given must be the one that holds the paste, because its head is changed when the paste
// has no predecessor. Ownership passes to the caller.
void p_unlinkPaste(PaintPaste** list, PaintPaste* paste) {
  if (paste->previous) paste->previous->next = paste->next;
  else *list = paste->next;
  if (paste->next) paste->next->previous = paste->previous;
  paste->next = paste->previous = nullptr;
}

void p_setPasteSequenceStartEnd(PaintPaste* paste, int16_t start, int16_t end) {
  if (!paste) return;
  paste->start_frame = start;
  paste->end_frame = end;
}

int32_t p_allocatePasteCorrectData(PaintPaste* paste) {
  if (!paste) return 0;
  // A second call succeeds and keeps the existing contents. The buffer has the same size as the
  // paste's data.
  if (paste->cdata) return 1;
  const int64_t bytes = int64_t(paste->width) * paste->height * paste->depth;
  if (bytes <= 0) return 0;
  paste->cdata = static_cast<uint8_t*>(p_calloc(size_t(bytes), 1));
  return paste->cdata ? 1 : 0;
}

int32_t p_setPasteCorrectName(PaintPaste* paste, const char* name) {
  if (!paste || !name) return 0;
  // Copying before freeing keeps the old name when memory runs out, and allows the paste's own
  // correct_name to be passed in.
  char* copy = p_strdup(name);
  if (!copy) return 0;
  p_free(&paste->correct_name);
  paste->correct_name = copy;
  return 1;
}

PaintPaste* p_getPasteByName(const char* name) { return findIn(paintPasteList, name); }

PaintPaste* p_getPasteBySequenceName(const char* name, int32_t index) {
  PaintPaste* p = p_getPasteByName(name);
  if (!p) return nullptr;
  if (p->kind != PaintPasteSequence) return p;
  PaintPaste* m = p->members;
  // A negative index gives the first member and one past the end the last: with three members,
  // index 5 answers the third. An empty sequence gives null.
  if (!m || index < 0) return m;
  for (int32_t i = 0; i < index && m->next; ++i) m = m->next;
  return m;
}

const char* p_getLastPasteName() {
  PaintPaste* last = lastOf(paintPasteList);
  return last ? last->name : nullptr;
}

const char* p_getCurrentPasteName() { return paintCurrentPaste ? paintCurrentPaste->name : nullptr; }

void p_deleteAllPaste() { releaseList(&paintPasteList); }

void p_deleteAllButLastPaste() {
  PaintPaste* last = lastOf(paintPasteList);
  if (!last || last == paintPasteList) return;
  // Taken out first so that releasing the list spares it, then put back as the only entry.
  p_unlinkPaste(&paintPasteList, last);
  releaseList(&paintPasteList);
  p_appendPaste(&paintPasteList, last);
}

void p_cleanPasteList(PaintStroke* strokes) {
  // The current paste stays as well as the last: a cut-out just loaded under a name already in
  // the list is current without being last.
  PaintPaste* last = lastOf(paintPasteList);
  for (PaintPaste* p = paintPasteList; p;) {
    // Read before the paste may be freed, as its links are gone afterwards.
    PaintPaste* next = p->next;
    if (p != last && p != paintCurrentPaste &&
        (!strokes || !p_strokePasteNameInList(strokes, p->name))) {
      p_unlinkPaste(&paintPasteList, p);
      releaseWhole(&p);
    }
    p = next;
  }
}

void p_copyAllPasteToSave() {
  releaseList(&paintSavePasteList);
  paintSavePasteList = copyList(paintPasteList);
}

// The saved list is copied, not moved, so it can be restored again. Pointers into the old working
// list are invalid after this.
void p_copyAllPasteFromSave() {
  releaseList(&paintPasteList);
  paintPasteList = copyList(paintSavePasteList);
}

// Puts saved pastes whose names are not in the working list in front of it. With A, B, C saved and
// B, D in the list, the result is A, C, B, D. The saved list itself is unchanged.
void p_appendAllPasteFromSaveToHead() {
  PaintPaste* copies = copyList(paintSavePasteList);
  PaintPaste* kept = nullptr;
  while (PaintPaste* c = copies) {
    p_unlinkPaste(&copies, c);
    if (findIn(paintPasteList, c->name)) releaseWhole(&c);
    else p_appendPaste(&kept, c);
  }
  if (!kept) return;
  PaintPaste* tail = lastOf(kept);
  // The chains are joined in both directions before the head moves, so walking backwards works
  // across the seam.
  tail->next = paintPasteList;
  if (paintPasteList) paintPasteList->previous = tail;
  paintPasteList = kept;
}

void p_printPaste(const char* title) {
  std::printf("----%s\n", title ? title : "");
  std::printf("paste list\n");
  printList(paintPasteList);
  std::printf("save paste list\n");
  printList(paintSavePasteList);
}
