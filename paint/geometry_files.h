// Geometry and auto-paint files: the paint module's vector work as text. Both begin with the
// header line "64255 4" ("%d %g"), then the stroke text (paint/stroke_text.h). A geometry file
// "<name>.geom" holds the geometry strokes followed by the cut-paste strokes; its companions are
// the channel file "<name>.dve" beside it and, in the cut-out library, one picture per paste
// the strokes use: "<prefix>.<paste>" or, for frame n of a sequence, "<prefix>.<paste>.<n>",
// the prefix being the geometry file's own name. An auto-paint file "<name>.auto" holds the
// auto-paint strokes and has no companions.
//
// Paste names and prefixes read from a file name companion files only as bare file names (no
// '/' or ':', not "." or "..", no control characters); companions are opened in the cut-out
// directory without following links.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t PaintGeometryMagic = 64255;
constexpr double PaintGeometryVersion = 4.0;

constexpr int PaintMessageGeometryLoad = 127, PaintMessageAutoPaintLoad = 128, PaintMessageGeometrySave = 136,
              PaintMessageAutoPaintSave = 137, PaintMessageChannelsLoad = 363, PaintMessageChannelsSave = 364;
constexpr int PaintErrorGeometryMagic = 399, PaintErrorGeometryVersion = 400, PaintErrorAutoPaintMagic = 401,
              PaintErrorAutoPaintVersion = 402;

// Reads the header line from the stream into *magic and *version and returns 1 when the magic
// is 64255 and the version, less 0.0001, is not above 4.0. Otherwise closes the stream when
// closeOnError is non-zero and reports error 399 (magic) or 400 (version) with the path.
int32_t chkPaintGeomMagic(FILE* file, const char* path, int32_t closeOnError, int32_t* magic, float* version);

// Library callbacks with the chosen name; the geometry ones leave the bare name in it. A
// failure is reported with the path and leaves the geometry and cut-paste lists as they were.
void PaintSaveGeometry(char* name);
void PaintLoadGeometry(char* name);
void PaintSaveAutoPaint(char* name);
void PaintLoadAutoPaint(char* name);

struct PaintStroke;
// Files older than 4.0 kept the brush colour of filter strokes complemented: every key after
// frame 0 of the brush colour channel of a stroke with its filter on becomes 100 less its
// value, and its fixed slopes change sign.
void PaintConvertFilterColour(PaintStroke* list);
