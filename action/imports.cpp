// Geometry imports: paint geometry, face files and polyhedron files into new scene nodes.
#include "action/imports.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "action/action.h"
#include "action/layerDisplay.h"
#include "action/nodes.h"
#include "action/text3d.h"
#include "base/error.h"
#include "base/message.h"
#include "channels/crv.h"
#include "paint/geometry_files.h"
#include "paint/paint.h"
#include "paint/stroke.h"
#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "render/geFace.h"
#include "render/geIVConvert.h"
#include "render/gePHedron.h"
#include "render/geWFConvert.h"
#include "scene/coEditor.h"
#include "scene/coFaceList.h"
#include "scene/coNode.h"
#include "scene/coPHedraList.h"
#include "zevezazave/frameGeometry.h"

// Turns a chosen geometry file into a face-list or polyhedra-list node under a new axis. Each
// import callback resolves and opens the file through OpenImport, allocates a numbered node, hangs
// it with HangUnderNewAxis and hands it the geometry. Paint, Wavefront and Inventor files are read
// completely before a node is made; face files and system polyhedron files are read record by
// record into a node already in the scene. ActionGeomFormat selects the polyhedron reader, while
// the extension changes only in ActionGeomFormatChange, so that must run after the format is set.
char ActionImportPaintName[LibraryPathSize] = "Untitled", ActionImportFaceName[LibraryPathSize] = "Untitled",
     ActionImportPolyName[LibraryPathSize] = "Untitled";
// Starts as "obj" to agree with the initial ActionGeomWavefront. It is a writable array because
// the polyhedron descriptor below points at it and so picks up a new extension without being
// rebuilt.
char ActionPolyExtension[ActionPolyExtensionSize] = "obj";
char ActionFaceExtension[] = "face";

LibraryDescriptor ActionLibraryImportPaint = {{ActionImportPaintName, LibraryPathSize, 0, ActionImportPaintFile},
                                              GeometryDirectory, GeometryExtension};
LibraryDescriptor ActionLibraryImportFace = {{ActionImportFaceName, LibraryPathSize, 0, ActionImportFaceFile},
                                             ActionImportDirectory, ActionFaceExtension};
LibraryDescriptor ActionLibraryImportPoly = {{ActionImportPolyName, LibraryPathSize, 0, ActionImportPolyFile},
                                             ActionImportDirectory, ActionPolyExtension};

int32_t ActionGeomFormat = ActionGeomWavefront, ActionPolySmoothMode = 1, ActionPolyFitMode = 1;
// Used by both the paint and the face import, so their "face%d" names come from one sequence.
int16_t ActionFaceCounter = 1;

namespace {

constexpr int MessageLoading = 293;
constexpr int ErrorNoGeometry = 460;
constexpr int ErrorNotLibraryName = 462;
constexpr int32_t PolygonStroke = 5;
constexpr int32_t ImportMaterial = 1;
constexpr float FaceFileStride = 3.0f, PaintFaceStride = 1.0f;
// About 40.8 degrees; used only while ActionPolySmoothMode is on.
constexpr float SmoothAngle = 0.712389f;  // radians
constexpr float FitFraction = 0.45f;      // of the frame height

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Refuses empty names, names with a leading dot (which covers "." and "..") and names holding a
// slash or colon.
bool Plain(const char* name) {
  return name[0] != '\0' && name[0] != '.' && !std::strchr(name, '/') && !std::strchr(name, ':');
}

// The path of the library entry name in the directory; a full path is accepted only when it
// names a plain file of that directory, so that no name from the browser or a setup leaves it.
void ImportPath(const char* directory, const char* extension, const char* name, char* path) {
  // The path is built twice: once from the name as given, once from the bare file name that the
  // first call left in Library_File. Only when both results are identical does the name belong to
  // this directory; a path to a file elsewhere gives a different second result and is refused.
  if (name) {
    LibraryMakePath(directory, extension, name, path, LibraryPathSize);
    char file[LibraryPathSize];
    // Copied because Library_File is shared state and the second LibraryMakePath call may write it
    // again.
    std::snprintf(file, sizeof file, "%s", Library_File);
    if (Plain(file)) {
      char again[LibraryPathSize];
      LibraryMakePath(directory, extension, file, again, LibraryPathSize);
      if (std::strcmp(again, path) == 0) return;
    }
  }
  // Emptied before the report so that a refused path cannot be opened afterwards.
  path[0] = '\0';
  Error(ErrorNotLibraryName, name ? name : "");
}

File OpenImport(const char* directory, const char* extension, const char* name, char* path) {
  ImportPath(directory, extension, name, path);
  MessageDisplay(MessageLoading, path);
  File file(std::fopen(path, "r"));
  if (!file) ErrorUnix("%s", path);
  return file;
}

CoDatabase* SceneDatabase() { return CoEditorGetDatabase(ActionEditor); }

// The new geometry node under a new axis, drawn with Action's icons. Without an axis the node
// goes again, so that a failed import leaves the scene as it was.
bool HangUnderNewAxis(CoNode* node) {
  CoNode* axis = ActionCreateAxis();
  if (!axis) {
    // The pointer is passed by value, so after false the caller still holds the address of a
    // disposed node and must neither use nor dispose it.
    CoNodeDispose(&node);
    return false;
  }
  CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
  CoNodeAddChild(axis, node);
  ActionResultInvalidate();
  return true;
}

// Reads the keyword of the next record into word; false at the end of the file.
bool NextKeyword(FILE* file, char (&word)[64]) { return std::fscanf(file, "%63s", word) == 1; }

// Any value outside 1 to 3, zero included, becomes BEZLIN, so an unknown interpolation still gives
// a curve.
int32_t CurveType(int32_t interpolation) {
  switch (interpolation) {
    case 1: return CATROM;
    case 2: return BSPLINE;
    case 3: return BEZIER;
    default: return BEZLIN;
  }
}

// Point i of a stroke array as x, y.
void StrokePoint(const PaintStroke* stroke, const void* array, int32_t i, float out[2]) {
  // The offset counts array elements, not bytes, because it is added after the cast. With
  // data_points_size 6, point 2 starts at element 12, and x and y are elements 12 and 13.
  const size_t at = size_t(i) * stroke->data_points_size;
  if (stroke->data_points_type == 1) {
    const int16_t* p = static_cast<const int16_t*>(array) + at;
    out[0] = p[0], out[1] = p[1];
  } else {
    const float* p = static_cast<const float*>(array) + at;
    out[0] = p[0], out[1] = p[1];
  }
}

// A face from the closed curve through the stroke's points and tangents, or null.
geFace* StrokeFace(const PaintStroke* stroke) {
  // StrokePoint reads two elements per point from all three arrays without checks of its own, so a
  // size below 2 or a missing array has to be caught here.
  if (stroke->pointCount < 1 || stroke->data_points_size < 2 || !stroke->data_points ||
      !stroke->left_tangent_data_points || !stroke->right_tangent_data_points)
    return nullptr;
  CurveStruct* curve = CrvBeginClosed(CurveType(stroke->point_interp), 2);
  if (!curve) return nullptr;
  for (int32_t i = 0; i < stroke->pointCount; ++i) {
    float left[2], point[2], right[2];
    StrokePoint(stroke, stroke->left_tangent_data_points, i, left);
    StrokePoint(stroke, stroke->data_points, i, point);
    StrokePoint(stroke, stroke->right_tangent_data_points, i, right);
    CrvAddPt(curve, 0, left, point, right);
  }
  CrvEnd(curve);
  geFace* face = geFaceBeginNew();
  if (!face) {
    CrvKill(curve);
    return nullptr;
  }
  // Until this call succeeds the curve is separate from the face and both must be released;
  // afterwards it stays with the face and is not killed here.
  if (geFaceAddCurve(face, curve, 0, 0) < 0) {
    CrvKill(curve);
    geFaceDispose(face);
    return nullptr;
  }
  geFaceEndNew(face);
  return face;
}

// For faces that no node has taken yet; it frees the array as well as its contents.
void DisposeFaces(geFace** faces, int32_t count) {
  for (int32_t i = 0; i < count; ++i) geFaceDispose(faces[i]);
  std::free(faces);
}

// The count must be the number of entries still valid, not the number first read, once empty
// polyhedra have been removed.
void DisposePolyhedra(gePHedron** polyhedra, int32_t count) {
  for (int32_t i = 0; i < count; ++i) gePHedronDispose(polyhedra[i]);
  std::free(polyhedra);
}

// Strokes read from a file, freed however the reading ends.
struct StrokeList {
  PaintStroke* list = nullptr;
  ~StrokeList() { p_disposeAllStrokes(&list, 0); }
};

}  // namespace

void ActionGeomFormatChange() {
  // Every format other than the system text and Inventor gets "obj".
  const char* extension = ActionGeomFormat == ActionGeomPoly       ? "poly"
                          : ActionGeomFormat == ActionGeomInventor ? "iv"
                                                                   : "obj";
  std::snprintf(ActionPolyExtension, sizeof ActionPolyExtension, "%s", extension);
}

// ---- readers ----

geFace** ActionGeomReadPaintGeom(FILE* file, const char* path, int32_t* count) {
  *count = 0;
  int32_t magic = 0;
  float version = 0.0f;
  if (!chkPaintGeomMagic(file, path, 0, &magic, &version)) return nullptr;
  StrokeList strokes;
  if (!p_readStrokes(file, &strokes.list, nullptr)) return nullptr;
  geFace** faces = nullptr;
  int32_t size = 0;
  for (const PaintStroke* s = strokes.list; s; s = s->next) {
    // Strokes of other types are passed over without an error, as are polygon strokes that
    // StrokeFace cannot convert.
    if (s->type != PolygonStroke) continue;
    geFace* face = StrokeFace(s);
    if (!face) continue;
    if (*count == size) {
      // Room grows in steps of 8, so the ninth face enlarges the array to 16. If realloc fails the
      // old array stays valid: only the face in hand is disposed, and those already collected are
      // returned.
      void* grown = std::realloc(faces, sizeof(geFace*) * size_t(size + 8));
      if (!grown) {
        geFaceDispose(face);
        break;
      }
      faces = static_cast<geFace**>(grown);
      size += 8;
    }
    faces[(*count)++] = face;
  }
  if (*count == 0) {
    std::free(faces);
    return nullptr;
  }
  return faces;
}

geFace* ActionGeomReadFace(FILE* file) {
  char word[64];
  // The keyword is consumed before geFaceRead takes the rest of the record. A different keyword
  // ends the import loop, so records behind it are not reached.
  if (!NextKeyword(file, word) || std::strcmp(word, "Face") != 0) return nullptr;
  geFace* face = geFaceRead(file);
  if (!face) return nullptr;
  geFaceSetMaterial(face, ImportMaterial);
  geFaceChangeSubDiv(face, 2, FaceFileStride);
  return face;
}

gePHedron* ActionGeomReadPoly(FILE* file) {
  char word[64];
  if (!NextKeyword(file, word) || std::strcmp(word, "Polyhedron") != 0) return nullptr;
  gePHedron* polyhedron = gePHedronRead(file);
  if (polyhedron) gePHedronSetSingleMaterial(polyhedron, ImportMaterial);
  return polyhedron;
}

// ---- imports ----

void ActionImportPaintFile(char* name) {
  char path[LibraryPathSize];
  // Becomes true only once the node has the faces. An empty read and a missing node or axis both
  // end in the one report after the inner block, whose end has closed the file.
  bool made = false;
  {
    File file = OpenImport(GeometryDirectory, GeometryExtension, name, path);
    int32_t count = 0;
    geFace** faces = ActionGeomReadPaintGeom(file.get(), path, &count);
    if (faces) {
      CoNode* node = CoFaceListAllocate(SceneDatabase(), ActionNextName("face%d", ActionFaceCounter).text);
      if (node && HangUnderNewAxis(node)) {
        for (int32_t i = 0; i < count; ++i) {
          geFaceSetMaterial(faces[i], ImportMaterial);
          geFaceChangeSubDiv(faces[i], 2, PaintFaceStride);
        }
        CoFaceListAddListFaces(node, faces, count);
        // Only the array is freed, since the faces now belong to the node.
        std::free(faces);
        made = true;
      } else {
        DisposeFaces(faces, count);
      }
    }
  }
  if (!made) Error(ErrorNoGeometry, path);
}

void ActionImportFaceFile(char* name) {
  char path[LibraryPathSize];
  File file = OpenImport(ActionImportDirectory, ActionFaceExtension, name, path);
  CoNode* node = CoFaceListAllocate(SceneDatabase(), ActionNextName("face%d", ActionFaceCounter).text);
  if (!node || !HangUnderNewAxis(node)) {
    file.reset();
    Error(ErrorNoGeometry, path);
  }
  while (geFace* face = ActionGeomReadFace(file.get())) CoFaceListAddOneFace(node, face);
}

void ActionImportPolyFile(char* name) {
  // The test relies on the enum order. A new format needs a place inside this range and a branch
  // of its own below, where anything that is not system text or Wavefront is read as Inventor.
  if (ActionGeomFormat < ActionGeomPoly || ActionGeomFormat > ActionGeomInventor) return;
  char path[LibraryPathSize];
  File file = OpenImport(ActionImportDirectory, ActionPolyExtension, name, path);
  if (ActionGeomFormat == ActionGeomPoly) {
    CoNode* node = CoPHListAllocate(SceneDatabase(), ActionNextName("poly%d", ActionPolyhedraCounter).text);
    if (!node || !HangUnderNewAxis(node)) {
      file.reset();
      Error(ErrorNoGeometry, path);
    }
    while (gePHedron* polyhedron = ActionGeomReadPoly(file.get())) CoPHListAddOnePolyhedron(node, polyhedron);
    return;
  }
  int32_t count = 0;
  gePHedron** polyhedra = ActionGeomFormat == ActionGeomWavefront ? gePHedronReadWavefront(file.get(), &count)
                                                                  : gePHedronReadInventor(file.get(), &count);
  file.reset();
  if (!polyhedra) return;
  // A polyhedron left without polygons or vertices is written as nothing, and a list holding
  // it would not read back: such polyhedra are left out, and with none left there is no node.
  int32_t kept = 0;
  // Compacts in place: kept never passes i, so no unread entry is overwritten. Of four polyhedra
  // with the second empty, entries 0, 2 and 3 move to 0, 1 and 2, and kept ends at 3.
  for (int32_t i = 0; i < count; ++i) {
    gePHedron* ph = polyhedra[i];
    if (ph && ph->numPolygons > 0 && ph->numVertices > 0) {
      polyhedra[kept++] = ph;
    } else {
      gePHedronDispose(ph);
    }
  }
  // Slots past kept still hold stale pointers, so count must shrink before the loops and disposal
  // below use it.
  count = kept;
  if (count <= 0) {
    std::free(polyhedra);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    gePHedronSetSingleMaterial(polyhedra[i], ImportMaterial);
    gePHedronSetSmoothAngle(polyhedra[i], ActionPolySmoothMode ? SmoothAngle : 0.0f);
  }
  // The whole list goes in one call, after the empty entries are gone. A FrameHeight of 1080 gives
  // a limit of 486.
  if (ActionPolyFitMode) gePHedronScaleToMax(polyhedra, count, float(FrameHeight) * FitFraction);
  CoNode* node = CoPHListAllocate(SceneDatabase(), ActionNextName("poly%d", ActionPolyhedraCounter).text);
  if (!node || !HangUnderNewAxis(node)) {
    DisposePolyhedra(polyhedra, count);
    Error(ErrorNoGeometry, path);
  }
  // The node takes the polyhedra here, so from now on only the array may be freed;
  // DisposePolyhedra would destroy what the scene uses.
  CoPHListAddListPolyhedra(node, polyhedra, count);
  std::free(polyhedra);
}
