// Paint colour correction: seven named correction setups, one for paste strokes and one for each
// of the front, back, destination, mask, save and mask-save buffers, applied to the buffers
// whenever paint loads a frame; their file-library records with the load and reset callbacks;
// and the keying hooks beside them in the paint menus, which do nothing. "Linear" means no
// correction.
#pragma once

#include <cstdint>

#include "paint/brushes.h"

struct Correction;
struct LibraryDescriptor;
struct PaintPaste;

extern char paintCorrectPasteName[PaintNameSize], paintCorrectFrontName[PaintNameSize],
    paintCorrectBackName[PaintNameSize], paintCorrectDestName[PaintNameSize],
    paintCorrectMaskName[PaintNameSize], paintCorrectSaveName[PaintNameSize],
    paintCorrectMaskSaveName[PaintNameSize];

// The correction records, made on first use and kept: "Paste", "PaintTarget", "PaintFront",
// "PaintBack", "PaintMask", "PaintSave", "PaintMaskSave".
extern Correction *paintCorrectPaste, *paintCorrectDest, *paintCorrectFront, *paintCorrectBack,
    *paintCorrectMask, *paintCorrectSave, *paintCorrectMaskSave;

// Buffer indices: the buffer an open correction edit works on.
constexpr int32_t PaintCorrectDestIndex = 0, PaintCorrectFrontIndex = 1,
                  PaintCorrectBackIndex = 2, PaintCorrectMaskIndex = 3,
                  PaintCorrectSaveIndex = 4, PaintCorrectMaskSaveIndex = 5;
extern int32_t paintCorrectBufferIndex;

// The keyer setup name ("None" at start) and key source of the paint menus.
extern char paintKeyName[PaintNameSize];
extern int32_t paintKeySource;

// The file-library records: 0 the paste setup, 1 to 6 front, back, destination, mask, save and
// mask save (in the colour module's directory and extension), 7 the key setup.
constexpr int PaintCorrectLibraries = 8;
extern LibraryDescriptor paintCorrectPasteLibrary[PaintCorrectLibraries];

// The record of a buffer index, made when missing; null for another index or no memory.
Correction* p_correctRecord(int32_t index);
// The setup name of a buffer index; null for another index.
char* p_correctName(int32_t index);
// The record name of a buffer index ("PaintTarget" ... "PaintMaskSave"); null for another.
const char* p_correctRecordName(int32_t index);

// Applies the buffer's setup to the buffer at the frame; with reload the picture is brought in
// afresh first (the mask from its clip, the save and mask save into memory). Another index
// does nothing.
void p_correctOneBuffer(int32_t frame, int32_t reload, int32_t index);
// With single 0: the front buffer unless there is no clip, the back and the mask as the clip
// mode has them. With single 1 only the buffer of the index (front, back and mask under the
// same conditions). At PaintFrameNumeric.
void p_correctBuffers(int32_t reload, int32_t single, int32_t index);

// The current frame's pictures loaded (PaintLoadFrames), then the keying hook and the buffers'
// setups applied: what every frame change runs.
void p_loadFramesCorrected();

// Library callbacks: the setup of that name is read into the buffer's record and applied. A
// setup that cannot be read keeps the old name and says so.
void p_correctLoadFront(char* name);
void p_correctLoadBack(char* name);
void p_correctLoadDest(char* name);
void p_correctLoadMask(char* name);
void p_correctLoadSave(char* name);
void p_correctLoadMaskSave(char* name);
// The paste setup is only named here; it is read when a paste is corrected.
void p_correctLoadPaste(char* name);

// After confirmation (message 144) the buffer's setup becomes "Linear" and its record neutral.
void p_correctResetFront();
void p_correctResetBack();
void p_correctResetDest();
void p_correctResetMask();
void p_correctResetSave();
void p_correctResetMaskSave();
void p_correctResetPaste();
// Every setup "Linear" and every buffer record neutral, without asking.
void p_correctResetAll();

// Makes the paste's corrected image (its alpha with its colours corrected by the setup of that
// name, read afresh at each call) unless it holds that correction already; the canvas picture
// is kept and put back. 1 when the corrected image holds the paste so corrected; 0 for
// "Linear", a missing name or paste, a setup that cannot be read, and a paste that is not of
// 4 bytes a pixel or holds more pixels than a frame.
int32_t p_correctPasteBuffer(const char* name, PaintPaste* paste);

// Correction edits: the colour-correction menu opened on one setup. One edit at a time; the
// view as it stood after opening is put back when the colour module calls the exit hook.
// The buffer edits set paintCorrectBufferIndex (front 1, back 2, destination 0, mask 3, save 4,
// mask save 5) and open the edit on that buffer, shown as a 24-bit picture.
void p_correctFront();
void p_correctBack();
void p_correctDest();
void p_correctMask();
void p_correctSave();
void p_correctMaskSave();
void p_correctBufferEdit();
// The exit hook of a buffer edit: the buffer back at 32 bits; with a setup loaded in the menu
// (name not null) it names the buffer's setup, otherwise the user is asked to save the setup
// under the buffer's record name (message 143); then the buffer is corrected and redrawn.
void p_correctBufferExit(int32_t frame, char* name);
// The paste edit: the first selected paste stroke's paste drawn alone on black at its place
// (black without one) and the colour menu opened on the paste setup.
void p_correctPaste();
// Its exit hook: names the paste setup (a setup loaded) or asks to save it (message 143, under
// "Paste" while the name is "Linear"); the shown paste's image is then rebuilt.
void p_correctPasteExit(int32_t frame, char* name);
// The paste an open paste edit shows, or null.
extern PaintPaste* paintCorrectPasteCurrent;

// The keying hooks: they do nothing.
void p_key();
void p_keyBuffers(int32_t flag);
void p_callKeyBuffers();
void p_keyLoad(char* name);
void p_resetKey();

// Messages of the correction edits.
constexpr int PaintMessageCorrectSave = 143;   // save the setup under the name shown
constexpr int PaintMessageCorrectReset = 144;  // reset the setup
constexpr int PaintMessageCorrectReadFailed = 145;  // a setup file that could not be read
