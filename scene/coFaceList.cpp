// The face-list node: the shared list body over planar faces.
#include "scene/coFaceList.h"

#include "render/geFace.h"
#include "scene/coGeometryList.h"

namespace {

// Binds the shared list body to planar faces: the traits route each item operation to the geometry
// library, and the public functions pass on to that one instantiation. Functions that take a node
// go through Faces::Get, which answers null for a node of another type; those that take a record
// test it themselves or leave the test to the shared body. Three of the traits' constants switch
// off optional behaviour of that body.
struct FaceTraits {
  using Record = CoFaceList;
  using Item = geFace;
  static constexpr int32_t Type = CO_NODE_FACELIST;
  static constexpr const char* Keyword = "Face";
  static constexpr float Ambient = 100;
  static constexpr bool CopiesScreenSubdiv = false;
  // Makes Visible answer true whatever the transparency, so a list at 100 percent still goes
  // through its drawing pass.
  static constexpr bool HasVisibility = false;
  static constexpr bool HasShadow = false;

  static void Dispose(geFace* face) { geFaceDispose(face); }
  static geFace* Copy(const geFace* face) { return geFaceCopy(face); }
  static geFace* Read(FILE* file) { return geFaceRead(file); }
  static void Write(FILE* file, const geFace* face) { geFaceWrite(file, face); }
  static void UseShading(geFace* face, int32_t on) { geFaceUseShading(face, on); }
  static void Outline(geFace* face) { geFaceRenderOutline(face); }
  // Faces take the per-vertex and the sphere-map switches of the texture coordinates.
  static void Render(CoTextureEntry*, geFace* face, const int32_t params[3], bool accurate) {
    // ShadedPass sets the pixel accuracy just before it asks for the accurate call; params[1] has
    // no use for faces.
    if (accurate) {
      geFaceRenderAccurate(face, params[0], params[2]);
    } else {
      geFaceRender(face, params[0], params[2]);
    }
  }
  // A selected list outlines every face.
  static void Highlight(CoNode*, CoFaceList* list, uint32_t colour) {
    cogeometrylist::List<FaceTraits>::OutlinePass(list, colour);
  }
};

using Faces = cogeometrylist::List<FaceTraits>;

}  // namespace

CoNode* CoFaceListAllocate(CoDatabase* database, const char* name) {
  return Faces::Allocate(database, name);
}

CoFaceList* CoFaceListGet(CoNode* node) { return Faces::Get(node); }

void CoFaceListAddOneFace(CoNode* node, geFace* face) {
  if (CoFaceList* list = Faces::Get(node); list && face) Faces::Append(list, &face, 1);
}

// Only the pointers are copied, so the caller keeps the array but gives up the faces, even when
// the list cannot grow.
void CoFaceListAddListFaces(CoNode* node, geFace** faces, int32_t n) {
  if (CoFaceList* list = Faces::Get(node)) Faces::Append(list, faces, n);
}

void CoFaceListSetImage(CoFaceList* list, int32_t image) {
  if (list) list->image = image;
}

void CoFaceListSetLayer(CoFaceList* list, int32_t layer) {
  if (list) list->layer = layer;
}

int32_t CoFaceListGetLayer(const CoFaceList* list) { return list ? list->layer : -1; }

int32_t CoFaceListGetRenderScreenSubdiv(const CoFaceList* list) {
  return list ? list->screenSubdiv : 0;
}

void CoFaceListSetRenderScreenSubdiv(CoFaceList* list, int32_t on) {
  if (list) list->screenSubdiv = on ? 1 : 0;
}

void CoFaceListSetAttribute(CoFaceList* list, int32_t code, float value, int32_t autoKey,
                            float frame) {
  Faces::SetAttribute(list, code, value, autoKey, frame);
}

float CoFaceListGetAttribute(CoFaceList* list, int32_t code) {
  return Faces::GetAttribute(list, code);
}

void CoFaceListDefineMaterial(CoFaceList* list) { Faces::DefineMaterial(list); }
