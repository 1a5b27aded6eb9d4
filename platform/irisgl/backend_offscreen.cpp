// Off-screen back-end: an OSMesa compatibility-profile context. It shows nothing and has no
// input of its own (events come from the replay script).
#include <GL/osmesa.h>
#include <dlfcn.h>

#include <vector>

#include "platform/irisgl/internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZELKO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ZELKO_LEAK_CHECKED 1
#endif
#endif

namespace irisgl::detail {

namespace {

// The library is opened with the first off-screen window: a program that never draws
// off-screen starts without loading it and the compiler library it brings.
struct OsMesa {
  decltype(&OSMesaCreateContextAttribs) createContextAttribs = nullptr;
  decltype(&OSMesaMakeCurrent) makeCurrent = nullptr;
  decltype(&OSMesaDestroyContext) destroyContext = nullptr;
  decltype(&OSMesaGetCurrentContext) getCurrentContext = nullptr;
  decltype(&OSMesaGetProcAddress) getProcAddress = nullptr;
};
template <typename F>
void bind(void* lib, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(lib, name));
}
const OsMesa* osmesa() {
  static const OsMesa api = [] {
    OsMesa a;
    void* lib = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) lib = dlopen("libOSMesa.so", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return a;
    bind(lib, "OSMesaCreateContextAttribs", &a.createContextAttribs);
    bind(lib, "OSMesaMakeCurrent", &a.makeCurrent);
    bind(lib, "OSMesaDestroyContext", &a.destroyContext);
    bind(lib, "OSMesaGetCurrentContext", &a.getCurrentContext);
    bind(lib, "OSMesaGetProcAddress", &a.getProcAddress);
    return a;
  }();
  const bool whole = api.createContextAttribs && api.makeCurrent && api.destroyContext &&
                     api.getCurrentContext && api.getProcAddress;
  return whole ? &api : nullptr;
}

class OffscreenBackend : public Backend {
 public:
  ~OffscreenBackend() override {
    if (!ctx_) return;
    // Vertices of glBegin/glEnd (thin lines, outlines, rectangles) stay queued until the next
    // flush. Destroying the current context draws them only after its pipeline is gone, and
    // crashes; releasing it first flushes them on a whole context, as the GLX back-end does.
    const OsMesa* m = osmesa();
    if (m->getCurrentContext() == ctx_) m->makeCurrent(nullptr, nullptr, 0, 0, 0);
    m->destroyContext(ctx_);
  }
  bool open() {
    const OsMesa* m = osmesa();
    if (!m) return false;
#ifdef ZELKO_LEAK_CHECKED
    // The library keeps a few allocations of a context until the process ends. The leak
    // check would report them, and matching them to a suppression makes it read the debug
    // information of every loaded object, most of a second of each sanitised run.
    __lsan::ScopedDisabler libraryAllocations;
#endif
    const int attrs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0,
                         OSMESA_STENCIL_BITS, 0, OSMESA_ACCUM_BITS, 0,
                         OSMESA_PROFILE, OSMESA_COMPAT_PROFILE,
                         OSMESA_CONTEXT_MAJOR_VERSION, 3, OSMESA_CONTEXT_MINOR_VERSION, 0, 0};
    ctx_ = m->createContextAttribs(attrs, nullptr);
    if (!ctx_) return false;
    // The layer draws into its own frame-buffer objects; the context's own buffer is a stub.
    buffer_.assign(4 * 4 * 4, 0);
    return m->makeCurrent(ctx_, buffer_.data(), GL_UNSIGNED_BYTE, 4, 4);
  }
  const char* name() const override { return "osmesa"; }
  void* proc(const char* name) override {
    return reinterpret_cast<void*>(osmesa()->getProcAddress(name));
  }
  void show(const uint32_t*) override {}
  bool pollInput(int) override { return false; }

 private:
  OSMesaContext ctx_ = nullptr;
  std::vector<unsigned char> buffer_;
};

}  // namespace

std::unique_ptr<Backend> makeOffscreenBackend(int, int) {
  auto b = std::make_unique<OffscreenBackend>();
  if (!b->open()) return nullptr;
  return b;
}

}  // namespace irisgl::detail
