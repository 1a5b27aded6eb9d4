// Pastes: the cut-out images that paste strokes place on the canvas, a single image or a
// sequence of member images used frame by frame. One list holds every paste; a second, the
// save list, holds a deep copy of it while geometry is saved and restored; one paste is the
// current one. Strokes name their pastes. Texture names for drawing pastes come from a pool.
#pragma once

#include <cstdint>

struct PaintStroke;

struct PaintPaste {
  char* name = nullptr;
  int16_t kind = 0;  // 0 single image with pixels, 1 sequence (images in members)
  int16_t start_frame = 0;
  int16_t end_frame = 0;
  float origin_x = 0, origin_y = 0;  // lower-left corner in image coordinates
  int32_t width = 0, height = 0;
  int32_t depth = 0;         // bytes a pixel; the paint engine makes pastes of 4
  uint8_t* data = nullptr;   // width x height x depth bytes (A, B, G, R), rows from the bottom
  int32_t corrected = 0;     // 1 while the texture holds the corrected pixels
  char* correct_name = nullptr;
  uint8_t* cdata = nullptr;  // colour-corrected copy of data, made on demand
  int32_t texture_name = 0;  // 0 for none
  int16_t* outline = nullptr;  // outline_count points of x (column) then y (row)
  int32_t outline_count = 0;
  PaintPaste* next = nullptr;
  PaintPaste* previous = nullptr;
  PaintPaste* members = nullptr;  // members of a sequence, in frame order
};

constexpr int16_t PaintPasteSingle = 0;
constexpr int16_t PaintPasteSequence = 1;

// The state shared by the paste records, images and drawing: the paste list and the save list
// (first paste of each, doubly linked, no tail), the current paste, the counter of generated
// names (1 at start, never reset) and the texture-name pool.
extern PaintPaste* paintPasteList;
extern PaintPaste* paintSavePasteList;
extern PaintPaste* paintCurrentPaste;
extern int32_t paintPasteNumber;
constexpr int32_t PaintTextureNameLimit = 4096;  // names 5 to 4095
extern int32_t paintTextureNameCounter;          // highest name handed out, 4 at start
extern int32_t paintTextureNameFree[PaintTextureNameLimit];  // released names, a stack
extern int32_t paintTextureNameFreeCount;

// A released name if any, else the next one; 0 when all are taken.
int32_t p_getPasteTextureName();
void p_releasePasteTextureName(int32_t name);

// The record: with member 1 the name is "%s.%d" of name and n (a null name fails); otherwise a
// given name is copied or, without one, the first "paste%d" from the counter not in the paste
// list. Kind 0 gets zeroed pixels. Null when any allocation fails.
PaintPaste* p_allocatePaste(float x, float y, int32_t width, int32_t height, int32_t depth,
                            const char* name, int32_t kind, int32_t member, int32_t n);
// Releases the paste (not its members) and clears *paste; no longer current if it was.
void p_disposePaste(PaintPaste** paste);
// A deep copy of pixels, outline and members under the same names; what could be copied
// when an allocation fails part-way; null when the record itself cannot be made.
PaintPaste* p_copyPaste(const PaintPaste* paste);

PaintPaste* p_addPaste(float x, float y, int32_t width, int32_t height, int32_t depth,
                       int32_t kind, const char* name);
PaintPaste* p_addPasteSequence(PaintPaste* sequence, float x, float y, int32_t width,
                               int32_t height, int32_t depth, int32_t n);
// List steps on the paste list, the save list or a sequence's members.
void p_appendPaste(PaintPaste** list, PaintPaste* paste);
void p_unlinkPaste(PaintPaste** list, PaintPaste* paste);
void p_setPasteSequenceStartEnd(PaintPaste* paste, int16_t start, int16_t end);
int32_t p_allocatePasteCorrectData(PaintPaste* paste);
int32_t p_setPasteCorrectName(PaintPaste* paste, const char* name);

PaintPaste* p_getPasteByName(const char* name);
PaintPaste* p_getPasteBySequenceName(const char* name, int32_t index);
const char* p_getLastPasteName();
const char* p_getCurrentPasteName();

void p_deleteAllPaste();
void p_deleteAllButLastPaste();
// Releases every paste that no stroke of the list names; the last and the current paste stay.
void p_cleanPasteList(PaintStroke* strokes);

void p_copyAllPasteToSave();
void p_copyAllPasteFromSave();
void p_appendAllPasteFromSaveToHead();

void p_printPaste(const char* title);
