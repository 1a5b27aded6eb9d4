// Geometry imports of the Action menu: closed polygon strokes of a paint geometry file, face
// files and polyhedron files (the system's own text, Wavefront or Open Inventor) become a
// face-list or polyhedra-list node under a new axis of the Action scene. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/library_path.h"
#include "shell/library.h"

struct geFace;
struct gePHedron;

// Polyhedron file formats of the row ActionGeomFormat.
enum : int32_t {
  ActionGeomPoly = 0,       // the system polyhedron text, extension "poly"
  ActionGeomWavefront = 1,  // "obj"
  ActionGeomInventor = 2,   // "iv"
};

constexpr int32_t ActionPolyExtensionSize = 8;

// Each import row keeps its own name, "Untitled" at first.
extern char ActionImportPaintName[LibraryPathSize], ActionImportFaceName[LibraryPathSize],
    ActionImportPolyName[LibraryPathSize];
extern char ActionPolyExtension[ActionPolyExtensionSize];  // follows ActionGeomFormat
extern LibraryDescriptor ActionLibraryImportPaint, ActionLibraryImportFace, ActionLibraryImportPoly;
extern int32_t ActionGeomFormat, ActionPolySmoothMode, ActionPolyFitMode;
// Name counters of imported geometry: "face%d" and "poly%d" (the latter shared with 3D text).
extern int16_t ActionFaceCounter;  // "poly%d" names share the 3D text's ActionPolyhedraCounter

// The faces of the closed polygon strokes of an open paint geometry file, in stroke order,
// in a malloc'd array the caller frees (the caller owns the faces); null when the header or
// the strokes cannot be read or no face could be made. A bad header raises error 399 or 400.
geFace** ActionGeomReadPaintGeom(FILE* file, const char* path, int32_t* count);
// The next record of a face file or a system polyhedron file; null at the end of the file, at
// a record of another keyword or at one that cannot be read.
geFace* ActionGeomReadFace(FILE* file);
gePHedron* ActionGeomReadPoly(FILE* file);

// Row ActionGeomFormat: the polyhedron extension follows the format.
void ActionGeomFormatChange();

// Library callbacks with the chosen name. Each successful import adds one new axis holding
// the new geometry node.
void ActionImportPaintFile(char* name);
void ActionImportFaceFile(char* name);
void ActionImportPolyFile(char* name);
