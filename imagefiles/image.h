// The Image menu's file-name and geometry helpers: numbered sequence patterns, the checks on
// patterns the operator types, the proposed export name, the fit and fill rectangles of a
// resized import, the decompression of ".Z" files and the mapping of library codes to the
// menu's errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/im.h"

constexpr int ImagePatternSize = 1024;

// Derives the numbering pattern of `name` (no directory, no extension): the digit run that
// ends at its last digit becomes "%d", or "%0Nd" when the run starts with "0" and has N >= 2
// digits; a "%" of the name becomes "%%"; "." and `extension` follow. Gives the run's value,
// the index of its first digit (the prefix length) and of its last. 0, or 541 when the name
// holds no digit; 542 when the pattern does not fit `size`.
int ImageSequencePattern(const char* name, const char* extension, char* pattern, size_t size,
                         int32_t* start, int32_t* first, int32_t* last);

// 0 when `pattern` holds exactly one integer conversion ("%d", "%Nd", "%0Nd") and otherwise
// only literal text and "%%"; 542 otherwise.
int ImagePatternCheck(const char* pattern);

// Formats `number` into a checked pattern. 0, or 542 when the pattern is refused or the
// result does not fit `size`.
int ImagePatternFormat(const char* pattern, int32_t number, char* out, size_t size);

// Writes `text` with every "%" doubled, so that it stays literal in a pattern. 0, or -1 when
// it does not fit.
int ImagePatternLiteral(const char* text, char* out, size_t size);

// Whether `next` continues the sequence of `previous` (same prefix, the next number, the
// same text after it).
bool ImageSameSequence(const char* previous, const char* next, const char* extension);

// The export name proposed for a clip: a blank becomes "_", letters, digits and "_" stay,
// anything else becomes "#".
void ImageProposedName(const char* clip, char* out, size_t size);

// The source and destination rectangles of a picture resized to fit (any operation other
// than 2) or fill (2) a frame; returns the scale.
float ImageResizeRects(int32_t operation, int32_t width, int32_t height, int32_t frameWidth,
                       int32_t frameHeight, IM_Rect* source, IM_Rect* dest);

// The module's reaction to a library code: 0 goes on; 2, 3, 9 to 13 raise their errors with
// the file name; 18 and 19 ask the operator (a refusal raises 10); any other code raises 549
// with the file name and the library's text, so that no frame is made of a failed read.
void ImageIMError(int32_t code, const char* caller, const char* call, const char* file);

// The numbered error for a library code, 0 for codes that are not errors (0, 18, 19).
int32_t ImageIMErrorNumber(int32_t code);

// The temporary file of a decompressed picture: inside the private directory of the
// AppleSingle unwrapping.
extern char CompressFileName[1024];

// Returns the path to read: CompressFileName after decompressing a path ending in ".Z" or
// ".z" (at least 3 characters), else `path`. Raises the system error with the command when
// the decompressor fails.
const char* UnCompress(const char* path);
// The decompressor run by UnCompress (an absolute path); tests may point it elsewhere.
extern const char* UnCompressProgram;
// Removes the temporary file of the last decompression.
void UnCompressRemove();

#include "base/numeric_record.h"

// Placement of an imported picture: 0 centred, 1 resized to fit, 2 resized to fill, 3 at the
// pan position; the resize filter (0 Mitchell, 1 triangle, others impulse).
extern int32_t ImportOperation, ResizeFilter;
extern NumericRecord PanStartXNumeric, PanStartYNumeric;

// The work area a resized import reads the whole picture into first (the frame store's
// FrameC over the usable buffer size; whoever owns the frame buffers sets it).
extern uint8_t* ImageResizeBuffer;
extern uint64_t ImageResizeBufferSize;

// Reads `path` into `image` (planes of image->width x image->height, the frame) with format
// `type`, placed by ImportOperation. Library failures go to ImageIMError; 545 when the work
// area cannot hold a picture to resize.
void ImageLoadRGB(const char* path, IM_Image* image, int32_t type);
// Writes one RGB plane with format `type`, compressed when `wanted` and the format offers it.
void ImageSaveRGB(const char* path, uint8_t* plane, int32_t width, int32_t height, int32_t type,
                  int32_t wanted);
