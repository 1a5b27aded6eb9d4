// OpenGL entry points of the layer, resolved through the active back-end's loader (the GLX and
// the off-screen libraries each dispatch their own contexts, so no unit calls gl* directly).
// Units reach them as irisgl::detail::gl().glClear(...). Add a name to a list to use it.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

// Entry points of OpenGL 1.1, typed from their declarations in GL/gl.h.
#define IRISGL_GL_CORE(X) \
  X(glGetString) X(glGetIntegerv) X(glGetError) X(glFinish) X(glFlush) X(glEnable) X(glDisable) \
  X(glViewport) X(glScissor) X(glClear) X(glClearColor) X(glClearDepth) X(glColorMask) \
  X(glDepthMask) X(glDepthFunc) X(glBlendFunc) X(glLogicOp) X(glAlphaFunc) X(glShadeModel) \
  X(glLineWidth) X(glLineStipple) X(glPolygonStipple) X(glPointSize) X(glHint) X(glPolygonMode) \
  X(glMatrixMode) X(glLoadMatrixf) X(glLoadIdentity) X(glOrtho) X(glBegin) X(glEnd) \
  X(glVertex2f) X(glVertex3f) X(glVertex4f) X(glColor4ub) X(glNormal3f) X(glTexCoord2f) \
  X(glRectf) X(glPixelStorei) X(glPixelZoom) X(glRasterPos2f) X(glDrawPixels) X(glReadPixels) \
  X(glReadBuffer) X(glDrawBuffer) X(glBitmap) X(glGenTextures) X(glDeleteTextures) \
  X(glBindTexture) X(glTexImage2D) X(glTexParameteri) X(glTexSubImage2D) \
  X(glStencilFunc) X(glStencilOp) X(glStencilMask) X(glClearStencil) \
  X(glEnableClientState) X(glDisableClientState) X(glVertexPointer) X(glDrawArrays) \
  X(glDepthRange) X(glPushMatrix) X(glPopMatrix) X(glTexEnvi) X(glTexGeni) X(glTexGenfv) \
  X(glCopyTexSubImage2D) X(glLightfv) X(glLightf) X(glLightModelfv) X(glLightModeli) \
  X(glMaterialfv) X(glMaterialf) X(glColorMaterial) X(glNormalPointer) X(glTexCoordPointer) \
  X(glColorPointer) X(glDrawElements)

// Later entry points, typed by their pointer types of GL/glext.h.
#define IRISGL_GL_EXT(X) \
  X(glWindowPos2i, PFNGLWINDOWPOS2IPROC) X(glWindowPos2f, PFNGLWINDOWPOS2FPROC) \
  X(glDrawBuffers, PFNGLDRAWBUFFERSPROC) X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC) \
  X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC) \
  X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) \
  X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC) \
  X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
  X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC) \
  X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC) \
  X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC) \
  X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC) \
  X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
  X(glCopyImageSubData, PFNGLCOPYIMAGESUBDATAPROC) \
  X(glMultiDrawArrays, PFNGLMULTIDRAWARRAYSPROC) \
  X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC) \
  X(glClearTexSubImage, PFNGLCLEARTEXSUBIMAGEPROC) \
  X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC) \
  X(glGenBuffers, PFNGLGENBUFFERSPROC) X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC) \
  X(glBindBuffer, PFNGLBINDBUFFERPROC) X(glBufferData, PFNGLBUFFERDATAPROC) \
  X(glBlendColor, PFNGLBLENDCOLORPROC)

// Entry points that may change what a plane holds: drawing, clears, uploads, copies and the
// planes' attachments.
#define IRISGL_GL_WRITERS(X)                                                                  \
  X(glClear) X(glVertex2f) X(glVertex3f) X(glVertex4f) X(glEnd) X(glRectf) X(glDrawPixels)  \
  X(glBitmap) X(glDeleteTextures) X(glTexImage2D) X(glTexSubImage2D) X(glDrawArrays)          \
  X(glDrawElements) X(glCopyTexSubImage2D) X(glDeleteFramebuffers) X(glFramebufferTexture2D) \
  X(glRenderbufferStorage) X(glFramebufferRenderbuffer) X(glCopyImageSubData)                 \
  X(glMultiDrawArrays) X(glBlitFramebuffer) X(glClearTexSubImage) X(glGenerateMipmap)

namespace irisgl::detail {

struct GlApi {
#define IRISGL_GL_MEMBER(name) decltype(&::name) name = nullptr;
#define IRISGL_GL_EXT_MEMBER(name, type) type name = nullptr;
  IRISGL_GL_CORE(IRISGL_GL_MEMBER)
  IRISGL_GL_EXT(IRISGL_GL_EXT_MEMBER)
#undef IRISGL_GL_MEMBER
#undef IRISGL_GL_EXT_MEMBER
};

// Set while primitives are held back to be drawn as one (draw.cpp): any other use of OpenGL
// draws them first, under the state they were given.
extern void (*pendingDraw)();
// The table of the current context; valid once a window is open. Its writers count each call
// in planeWrites.
const GlApi& glTable();
// Calls of the table's writers so far. A path that writes the planes through rawGl() instead
// says itself which rectangle of which plane it changed.
extern uint64_t planeWrites;
// The entry points as loaded, writers not counted; the caller has drawn what was pending.
const GlApi& rawGl();
inline const GlApi& gl() {
  if (pendingDraw) pendingDraw();
  return glTable();
}
// Fills the table through `loader`; false when an entry is missing.
bool loadGl(void* (*loader)(const char*));

}  // namespace irisgl::detail
