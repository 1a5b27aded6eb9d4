// Paste image files, the library proxy of a paste, the repositioning of a paste stroke on its
// paste, the emboss image and the two outline builders.
//
// A paste file is a run-length SGI picture of dimension 4 with one byte a channel: channels
// red, green, blue and alpha (3 channels are read with alpha 255), file row 0 the paste's row 0,
// and the paste origin in the header's spare word (bytes 20 to 23): low 16 bits origin x x 4,
// high 16 bits origin y x 4 (quarter pixels, truncated).
#pragma once

#include <cstdint>
#include <memory>

#include "base/library_path.h"

struct PaintPaste;
struct PaintStroke;

constexpr int PaintErrorPasteRows = 394;      // no memory for the working rows (path)
constexpr int PaintErrorPasteChannels = 395;  // a channel count other than 3 or 4 (path)
constexpr int32_t PaintPasteOutlineLimit = 20000;

// The origin word of a paste file; an origin outside 0 .. 16383.75 is clamped into it.
uint32_t p_pasteOriginWord(float x, float y);

// Errors unwind (Error, ErrorUnix) after the file is closed.
void p_writePasteImage(PaintPaste* paste, const char* path);
// The same into a hidden file that takes the place of the one at `path` only at the returned
// replacement's commit, for files put in place together; null, with nothing written, for a
// paste that holds no picture to write.
std::unique_ptr<LibraryReplacement> p_writePasteImageHidden(PaintPaste* paste, const char* path);
// The same to a descriptor the caller created (closed here); path names it in reports.
void p_writePasteImageTo(PaintPaste* paste, int fd, const char* path);
// Into a new paste named name, or (sequence not null) a new member "%s.%d" of name and n
// appended to the sequence; the picture is cut to the frame from row 0 and column 0. A paste
// of that name, the file's size and 4 channels already in the list is reused as it is. 1, or
// 0 when the paste cannot be created.
int32_t p_readPasteImage(const char* name, const char* path, PaintPaste* sequence, int32_t n);
// The same from a descriptor the caller opened (and closes); path names it in reports.
int32_t p_readPasteImageFrom(const char* name, int fd, const char* path, PaintPaste* sequence,
                             int32_t n);
void p_makePasteProxy(PaintPaste* paste, const char* path);
void p_resetPasteOrigin(PaintStroke* stroke);
// `out` holds (width + 2|dx|) x (height + 2|dy|) pixels of 4 bytes.
void p_calculatePasteEmboss(PaintPaste* paste, int32_t dx, int32_t dy, uint8_t* out,
                            int32_t useCorrected);
void p_getGeometryPasteOutline(PaintPaste* paste, int32_t threshold);
void p_getFramePasteOutline(PaintPaste* paste);
