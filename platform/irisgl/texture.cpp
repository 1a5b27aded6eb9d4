// Texture and texture-environment bindings. They are part of a window's drawing state; a
// unit that draws with textures reads them in its state hook.
#include "platform/irisgl/internal.h"

using namespace irisgl::detail;

void texbind(int32_t target, int32_t id) {
  IRISGL_RECORD(texbind(target, id));
  if (target == TX_TEXTURE_0 && id >= 0 && current()) current()->ds.texture = id;
}

void tevbind(int32_t target, int32_t id) {
  IRISGL_RECORD(tevbind(target, id));
  if (target == TV_ENV0 && id >= 0 && current()) current()->ds.texEnv = id;
}
