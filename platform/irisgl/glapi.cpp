#include "platform/irisgl/glapi.h"

namespace irisgl::detail {

namespace {
GlApi table;
}

void (*pendingDraw)() = nullptr;

const GlApi& glTable() { return table; }

bool loadGl(void* (*loader)(const char*)) {
  bool ok = true;
#define IRISGL_GL_LOAD(name)                                             \
  table.name = reinterpret_cast<decltype(table.name)>(loader(#name));   \
  ok = ok && table.name != nullptr;
#define IRISGL_GL_EXT_LOAD(name, type) IRISGL_GL_LOAD(name)
  IRISGL_GL_CORE(IRISGL_GL_LOAD)
  IRISGL_GL_EXT(IRISGL_GL_EXT_LOAD)
#undef IRISGL_GL_EXT_LOAD
#undef IRISGL_GL_LOAD
  return ok;
}

}  // namespace irisgl::detail
