/*
 * Loads the listed OpenGL entry points into `raw`, then copies them to `table`, where the writers
 * are replaced by wrappers that bump `planeWrites` and forward through `raw`.
 */
#include "platform/irisgl/glapi.h"

namespace irisgl::detail {

namespace {

GlApi raw, table;

// A writer of the table: counted, then called as loaded.
template <auto Entry, typename F>
struct Counted;
template <auto Entry, typename R, typename... A>
struct Counted<Entry, R (*)(A...)> {
  static R call(A... a) {
    ++planeWrites;
    // Goes through raw, since the same member of table is this wrapper and would recurse.
    return (raw.*Entry)(a...);
  }
};

}  // namespace

void (*pendingDraw)() = nullptr;
uint64_t planeWrites = 0;

const GlApi& glTable() { return table; }
const GlApi& rawGl() { return raw; }

bool loadGl(void* (*loader)(const char*)) {
  bool ok = true;
// Assigns before testing, so one missing entry makes the result false but the rest still load.
#define IRISGL_GL_LOAD(name)                                             \
  raw.name = reinterpret_cast<decltype(raw.name)>(loader(#name));       \
  ok = ok && raw.name != nullptr;
#define IRISGL_GL_EXT_LOAD(name, type) IRISGL_GL_LOAD(name)
  IRISGL_GL_CORE(IRISGL_GL_LOAD)
  IRISGL_GL_EXT(IRISGL_GL_EXT_LOAD)
#undef IRISGL_GL_EXT_LOAD
#undef IRISGL_GL_LOAD
  table = raw;
  ++planeWrites;  // a new context: nothing known of its planes
// Must follow the copy from raw, which would overwrite the wrappers.
#define IRISGL_GL_COUNT(name) table.name = &Counted<&GlApi::name, decltype(GlApi::name)>::call;
  IRISGL_GL_WRITERS(IRISGL_GL_COUNT)
#undef IRISGL_GL_COUNT
  return ok;
}

}  // namespace irisgl::detail
