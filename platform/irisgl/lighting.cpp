// Lighting: materials, lights and lighting models defined by lmdef (shared by all windows),
// bound per window by lmbind, and the state hook that lights geometry drawn in object
// coordinates while a material and a model are bound. A light is placed by the viewing
// matrix of its lmbind; the material lights both faces and its alpha is the lit alpha.
// lmcolor lets the vertex colour stand for material colours (LMC_COLOR: the colour of a
// primitive whose last colour call came after its last normal is drawn unlit; LMC_NULL:
// colours are ignored while lit).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

struct Material {
  float emission[4] = {0, 0, 0, 1}, ambient[4] = {0.2f, 0.2f, 0.2f, 1},
        diffuse[4] = {0.8f, 0.8f, 0.8f, 1}, specular[4] = {0, 0, 0, 1};
  float shininess = 0, alpha = 1;
};

struct Light {
  float colour[4] = {1, 1, 1, 1}, ambient[4] = {0, 0, 0, 1};
  float position[4] = {0, 0, 1, 0}, direction[3] = {0, 0, -1};
  float exponent = 0, spread = 180;
};

struct Model {
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  bool localViewer = false, twoSide = false;
  float attenuation[2] = {1, 0};
};

std::map<int, Material> materials;
std::map<int, Light> lights;
std::map<int, Model> models;
uint32_t definitions = 0;  // changes with every lmdef

// The cache of what the hook gave OpenGL.
struct Applied {
  bool lit = false;
  const Window* window = nullptr;
  uint32_t serial = 0, definitions = 0;
} applied;

// Values a property of a list takes; 0 for an unknown property (the list ends there).
int valuesOf(short deftype, int32_t token) {
  switch (deftype) {
    case DEFMATERIAL:
      switch (token) {
        case EMISSION: case AMBIENT: case DIFFUSE: case SPECULAR: return 3;
        case SHININESS: case ALPHA: return 1;
        default: return 0;
      }
    case DEFLIGHT:
      switch (token) {
        case AMBIENT: case LCOLOR: case SPOTDIRECTION: return 3;
        case POSITION: return 4;
        case SPOTLIGHT: return 2;
        default: return 0;
      }
    case DEFLMODEL:
      switch (token) {
        case AMBIENT: return 3;
        case ATTENUATION: return 2;
        case LOCALVIEWER: case TWOSIDE: return 1;
        default: return 0;
      }
    default: return 0;
  }
}

void setProperty(short deftype, int index, int32_t token, const float* v) {
  switch (deftype) {
    case DEFMATERIAL: {
      Material& m = materials[index];
      switch (token) {
        case EMISSION: std::copy(v, v + 3, m.emission); break;
        case AMBIENT: std::copy(v, v + 3, m.ambient); break;
        case DIFFUSE: std::copy(v, v + 3, m.diffuse); break;
        case SPECULAR: std::copy(v, v + 3, m.specular); break;
        case SHININESS: m.shininess = std::clamp(v[0], 0.0f, 128.0f); break;
        case ALPHA: m.alpha = std::clamp(v[0], 0.0f, 1.0f); break;
        default: break;
      }
      break;
    }
    case DEFLIGHT: {
      Light& l = lights[index];
      switch (token) {
        case AMBIENT: std::copy(v, v + 3, l.ambient); break;
        case LCOLOR: std::copy(v, v + 3, l.colour); break;
        case POSITION: std::copy(v, v + 4, l.position); break;
        case SPOTDIRECTION: std::copy(v, v + 3, l.direction); break;
        case SPOTLIGHT:
          l.exponent = std::clamp(v[0], 0.0f, 128.0f);
          // A spread beyond a right angle lights all round, as 180 does.
          l.spread = v[1] >= 0 && v[1] <= 90 ? v[1] : 180;
          break;
        default: break;
      }
      break;
    }
    case DEFLMODEL: {
      Model& m = models[index];
      switch (token) {
        case AMBIENT: std::copy(v, v + 3, m.ambient); break;
        case LOCALVIEWER: m.localViewer = v[0] != 0; break;
        case TWOSIDE: m.twoSide = v[0] != 0; break;
        case ATTENUATION: std::copy(v, v + 2, m.attenuation); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

const Material* boundMaterial(const Window& w) {
  auto m = materials.find(w.ds.material);
  return w.ds.material && m != materials.end() ? &m->second : nullptr;
}

const Model* boundModel(const Window& w) {
  auto m = models.find(w.ds.lightModel);
  return w.ds.lightModel && m != models.end() ? &m->second : nullptr;
}

bool litNow(const Window& w) {
  return boundMaterial(w) && boundModel(w) && !(w.ds.lmcolor == LMC_COLOR && w.ds.colourLast);
}

GLenum colourMaterialOf(int32_t mode) {
  switch (mode) {
    case LMC_EMISSION: return GL_EMISSION;
    case LMC_AMBIENT: return GL_AMBIENT;
    case LMC_DIFFUSE: return GL_DIFFUSE;
    case LMC_SPECULAR: return GL_SPECULAR;
    case LMC_AD: return GL_AMBIENT_AND_DIFFUSE;
    default: return 0;
  }
}

void applyLit(const Window& w) {
  const GlApi& g = gl();
  const Material& m = *boundMaterial(w);
  const Model& model = *boundModel(w);
  g.glDisable(GL_COLOR_MATERIAL);
  const GLenum both = GL_FRONT_AND_BACK;
  const float diffuse[4] = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.alpha};
  g.glMaterialfv(both, GL_EMISSION, m.emission);
  g.glMaterialfv(both, GL_AMBIENT, m.ambient);
  g.glMaterialfv(both, GL_DIFFUSE, diffuse);
  g.glMaterialfv(both, GL_SPECULAR, m.specular);
  g.glMaterialf(both, GL_SHININESS, m.shininess);
  if (GLenum c = colourMaterialOf(w.ds.lmcolor)) {
    g.glColorMaterial(both, c);
    g.glEnable(GL_COLOR_MATERIAL);
  }
  g.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model.ambient);
  g.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, model.localViewer);
  g.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, model.twoSide);
  g.glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 8; ++i) {
    const GLenum light = GL_LIGHT0 + GLenum(i);
    auto l = lights.find(w.ds.lights[i].index);
    if (w.ds.lights[i].index == 0 || l == lights.end()) {
      g.glDisable(light);
      continue;
    }
    const Light& d = l->second;
    // Placed by the viewing matrix of the light's lmbind.
    g.glPushMatrix();
    g.glLoadMatrixf(w.ds.lights[i].view);
    g.glLightfv(light, GL_POSITION, d.position);
    g.glLightfv(light, GL_SPOT_DIRECTION, d.direction);
    g.glPopMatrix();
    g.glLightfv(light, GL_AMBIENT, d.ambient);
    g.glLightfv(light, GL_DIFFUSE, d.colour);
    g.glLightfv(light, GL_SPECULAR, d.colour);
    g.glLightf(light, GL_SPOT_EXPONENT, d.exponent);
    // A light at infinity is never a spot light, whatever its spot values.
    g.glLightf(light, GL_SPOT_CUTOFF, d.position[3] == 0 ? 180.0f : d.spread);
    g.glLightf(light, GL_CONSTANT_ATTENUATION, model.attenuation[0]);
    g.glLightf(light, GL_LINEAR_ATTENUATION, model.attenuation[1]);
    g.glEnable(light);
  }
  if (w.ds.normalize) g.glEnable(GL_NORMALIZE);
  else g.glDisable(GL_NORMALIZE);
  g.glEnable(GL_LIGHTING);
}

void lightingHook(const Window& w, DrawKind kind, bool windowCoords, bool fresh) {
  bool lit = kind == DrawKind::Geometry && !windowCoords && litNow(w);
  if (!fresh && lit == applied.lit &&
      (!lit || (applied.window == &w && applied.serial == w.ds.shadingSerial &&
                applied.definitions == definitions)))
    return;
  const GlApi& g = gl();
  if (lit) {
    applyLit(w);
  } else {
    g.glDisable(GL_LIGHTING);
    g.glDisable(GL_COLOR_MATERIAL);
  }
  applied = {lit, &w, w.ds.shadingSerial, definitions};
}

}  // namespace

void shadingChanged(DrawState& d) {
  static uint32_t serial = 0;
  d.shadingSerial = ++serial;
}

bool litGeometry(const Window& w) { return litNow(w); }

bool materialAlpha(const Window& w, uint8_t* alpha) {
  if (!litNow(w)) return false;
  if (w.ds.lmcolor != LMC_DIFFUSE && w.ds.lmcolor != LMC_AD) return false;
  *alpha = uint8_t(std::lround(boundMaterial(w)->alpha * 255));
  return true;
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

void lmdef(short deftype, short index, short np, const float* props) {
  if (index <= 0 || (deftype != DEFMATERIAL && deftype != DEFLIGHT && deftype != DEFLMODEL))
    return;
  flushPrimitives();  // held-back primitives keep the definition they were drawn under
  addStateHook(lightingHook);
  // A new definition starts from the defaults; a known one keeps what the list leaves out.
  switch (deftype) {
    case DEFMATERIAL: materials[index]; break;
    case DEFLIGHT: lights[index]; break;
    default: models[index]; break;
  }
  int i = 0;
  for (; props && (np <= 0 || i < np);) {
    int32_t token = int32_t(props[i]);
    int n = valuesOf(deftype, token);
    if (token == LMNULL || n == 0 || (np > 0 && i + n >= np)) break;
    setProperty(deftype, index, token, props + i + 1);
    i += 1 + n;
  }
  // The log holds the properties taken, without the closing LMNULL.
  IRISGL_LOG_LIST("lmdef", i, props, double(deftype), double(index));
  ++definitions;
}

void lmbind(short target, short index) {
  IRISGL_LOG("lmbind", double(target), double(index));
  IRISGL_RECORD(lmbind(target, index));
  Window* w = current();
  if (!w || index < 0) return;
  DrawState& d = w->ds;
  if (target == MATERIAL) {
    d.material = index;
  } else if (target == LMODEL) {
    d.lightModel = index;
  } else if (target >= LIGHT0 && target <= LIGHT7) {
    DrawState::BoundLight& l = d.lights[target - LIGHT0];
    l.index = index;
    std::memcpy(l.view, d.view, sizeof l.view);
  } else {
    return;
  }
  addStateHook(lightingHook);
  shadingChanged(d);
}

void lmcolor(int32_t mode) {
  IRISGL_RECORD(lmcolor(mode));
  IRISGL_LOG("lmcolor", double(mode));
  Window* w = current();
  if (!w || mode < LMC_COLOR || mode > LMC_NULL) return;
  w->ds.lmcolor = mode;
  shadingChanged(w->ds);
}
