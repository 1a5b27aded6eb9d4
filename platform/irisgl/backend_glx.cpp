// GLX back-end: one X11 window of the screen's size. The layer composes the screen itself and
// shows it here; keyboard, buttons, pointer motion, focus and closing become IRIS GL events.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/select.h>

#include <bitset>
#include <unordered_map>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

// Gives the device for a keysym taken without modifiers, or 0 when the table has none; callers
// test for 0 before they send anything.
Device keyDevice(KeySym k) {
  // Letters arrive in lower case from an unshifted key, and the table holds capitals only: XK_c
  // (0x63) becomes 0x63 - 0x61 + 0x41 = 0x43, XK_C.
  if (k >= XK_a && k <= XK_z) k = k - XK_a + XK_A;
  static const std::unordered_map<KeySym, Device> table = {
      {XK_A, AKEY}, {XK_B, BKEY}, {XK_C, CKEY}, {XK_D, DKEY}, {XK_E, EKEY}, {XK_F, FKEY},
      {XK_G, GKEY}, {XK_H, HKEY}, {XK_I, IKEY}, {XK_J, JKEY}, {XK_K, KKEY}, {XK_L, LKEY},
      {XK_M, MKEY}, {XK_N, NKEY}, {XK_O, OKEY}, {XK_P, PKEY}, {XK_Q, QKEY}, {XK_R, RKEY},
      {XK_S, SKEY}, {XK_T, TKEY}, {XK_U, UKEY}, {XK_V, VKEY}, {XK_W, WKEY}, {XK_X, XKEY},
      {XK_Y, YKEY}, {XK_Z, ZKEY}, {XK_0, ZEROKEY}, {XK_1, ONEKEY}, {XK_2, TWOKEY},
      {XK_3, THREEKEY}, {XK_4, FOURKEY}, {XK_5, FIVEKEY}, {XK_6, SIXKEY}, {XK_7, SEVENKEY},
      {XK_8, EIGHTKEY}, {XK_9, NINEKEY}, {XK_Escape, ESCKEY}, {XK_Tab, TABKEY},
      {XK_Return, RETKEY}, {XK_space, SPACEKEY}, {XK_BackSpace, BACKSPACEKEY},
      {XK_Delete, DELKEY}, {XK_Linefeed, LINEFEEDKEY}, {XK_minus, MINUSKEY},
      {XK_equal, EQUALKEY}, {XK_bracketleft, LEFTBRACKETKEY}, {XK_bracketright, RIGHTBRACKETKEY},
      {XK_semicolon, SEMICOLONKEY}, {XK_apostrophe, QUOTEKEY}, {XK_comma, COMMAKEY},
      {XK_period, PERIODKEY}, {XK_slash, VIRGULEKEY}, {XK_backslash, BACKSLASHKEY},
      {XK_grave, ACCENTGRAVEKEY}, {XK_Shift_L, LEFTSHIFTKEY}, {XK_Shift_R, RIGHTSHIFTKEY},
      {XK_Control_L, LEFTCTRLKEY}, {XK_Control_R, RIGHTCTRLKEY}, {XK_Alt_L, LEFTALTKEY},
      {XK_Alt_R, RIGHTALTKEY}, {XK_Caps_Lock, CAPSLOCKKEY}, {XK_F1, F1KEY}, {XK_F2, F2KEY},
      {XK_F3, F3KEY}, {XK_F4, F4KEY}, {XK_F5, F5KEY}, {XK_F6, F6KEY}, {XK_F7, F7KEY},
      {XK_F8, F8KEY}, {XK_F9, F9KEY}, {XK_F10, F10KEY}, {XK_F11, F11KEY}, {XK_F12, F12KEY},
      {XK_Print, PRINTSCREENKEY}, {XK_Scroll_Lock, SCROLLLOCKKEY}, {XK_Pause, PAUSEKEY},
      {XK_Insert, INSERTKEY}, {XK_Home, HOMEKEY}, {XK_Prior, PAGEUPKEY}, {XK_End, ENDKEY},
      {XK_Next, PAGEDOWNKEY}, {XK_Num_Lock, NUMLOCKKEY}, {XK_Left, LEFTARROWKEY},
      {XK_Right, RIGHTARROWKEY}, {XK_Up, UPARROWKEY}, {XK_Down, DOWNARROWKEY},
      {XK_KP_0, PAD0}, {XK_KP_1, PAD1}, {XK_KP_2, PAD2}, {XK_KP_3, PAD3}, {XK_KP_4, PAD4},
      {XK_KP_5, PAD5}, {XK_KP_6, PAD6}, {XK_KP_7, PAD7}, {XK_KP_8, PAD8}, {XK_KP_9, PAD9},
      {XK_KP_Decimal, PADPERIOD}, {XK_KP_Subtract, PADMINUS}, {XK_KP_Separator, PADCOMMA},
      {XK_KP_Enter, PADENTER}, {XK_KP_Divide, PADVIRGULEKEY}, {XK_KP_Multiply, PADASTERKEY},
      {XK_KP_Add, PADPLUSKEY}};
  auto it = table.find(k);
  return it == table.end() ? 0 : it->second;
}

// One display connection with its window, context and cursor. The methods use these handles
// unchecked, so nothing but the destructor may run before open() has returned true.
class GlxBackend : public Backend {
 public:
  GlxBackend(int w, int h) : width_(w), height_(h) {}
  // Also cleans up after an open() that failed half-way, hence the test of each handle. The
  // context is released before it is destroyed, since GLX puts off destroying a current one, and
  // the connection closes last because the other calls need it.
  ~GlxBackend() override {
    if (!dpy_) return;
    glXMakeCurrent(dpy_, None, nullptr);
    if (ctx_) glXDestroyContext(dpy_, ctx_);
    if (win_) XDestroyWindow(dpy_, win_);
    if (blank_) XFreeCursor(dpy_, blank_);
    XCloseDisplay(dpy_);
  }

  bool open() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return false;
    // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, the sizes are followed by their minimum, and None
    // ends the list. show() depends on the back buffer asked for here.
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                   GLX_BLUE_SIZE, 8, None};
    XVisualInfo* vi = glXChooseVisual(dpy_, DefaultScreen(dpy_), attrs);
    if (!vi) return false;
    ::Window root = RootWindow(dpy_, vi->screen);
    XSetWindowAttributes swa{};
    // The chosen visual may differ from the root window's, and a window with another visual cannot
    // inherit the root's colormap: XCreateWindow would fail with BadMatch.
    swa.colormap = XCreateColormap(dpy_, root, vi->visual, AllocNone);
    // StructureNotifyMask is what delivers the MapNotify awaited at the end of open(); without it
    // that wait would never finish.
    swa.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                     StructureNotifyMask;
    win_ = XCreateWindow(dpy_, root, 0, 0, unsigned(width_), unsigned(height_), 0, vi->depth,
                         InputOutput, vi->visual, CWColormap | CWEventMask, &swa);
    XSizeHints hints{};
    // Equal minimum and maximum ask the window manager for a fixed size. width_ and height_ are
    // not updated later, and both drawing and the flip of y rely on them.
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width_;
    hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(dpy_, win_, &hints);
    // With this protocol set, a close request arrives as a ClientMessage that handle() turns into
    // WINQUIT.
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy_, win_, &wmDelete_, 1);
    ctx_ = glXCreateContext(dpy_, vi, nullptr, True);
    XFree(vi);
    if (!ctx_) return false;
    // A single 0 bit serves as both shape and mask; a mask of 0 paints no pixel, so the cursor is
    // invisible whatever its colours.
    char none[1] = {0};
    Pixmap pm = XCreateBitmapFromData(dpy_, win_, none, 1, 1);
    XColor black{};
    blank_ = XCreatePixmapCursor(dpy_, pm, pm, &black, &black, 0, 0);
    XFreePixmap(dpy_, pm);
    XDefineCursor(dpy_, win_, blank_);
    XMapWindow(dpy_, win_);
    XEvent ev;
    // Waits until the window is mapped. XIfEvent removes just the matching event, so others that
    // came earlier stay queued for pollInput().
    XIfEvent(dpy_, &ev, [](Display*, XEvent* e, XPointer) -> Bool { return e->type == MapNotify; },
             nullptr);
    return glXMakeCurrent(dpy_, win_, ctx_);
  }

  const char* name() const override { return "glx"; }
  void* proc(const char* name) override {
    return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
  }

  // `packed` must hold width_ * height_ pixels, bottom row first, as glDrawPixels fills upwards
  // from window position (0, 0).
  void show(const uint32_t* packed) override {
    const GlApi& g = gl();
    g.glDrawBuffer(GL_BACK);
    g.glWindowPos2i(0, 0);
    g.glDrawPixels(width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, packed);
    glXSwapBuffers(dpy_, win_);
  }

  // A timeout of 0 does not wait, a negative one waits without limit, others are milliseconds. The
  // result is true even when no event came.
  bool pollInput(int timeoutMs) override {
    // Events already in Xlib's queue do not make the descriptor readable, so select() could sleep
    // over them; XPending looks there first and also flushes pending requests.
    if (!XPending(dpy_) && timeoutMs != 0) {
      int fd = ConnectionNumber(dpy_);
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      // 1500 ms gives 1 s and 500000 microseconds.
      timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
      select(fd + 1, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &tv);
    }
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      handle(ev);
    }
    return true;
  }

  void warpPointer(int x, int y) override {
    // X counts rows from the top, the layer from the bottom: with a height of 1024, y = 0 becomes
    // 1023.
    XWarpPointer(dpy_, None, win_, 0, 0, 0, 0, x, height_ - 1 - y);
    XFlush(dpy_);
  }
  void setTitle(const char* title) override { XStoreName(dpy_, win_, title); }
  void bell() override {
    XBell(dpy_, 0);
    XFlush(dpy_);
  }
  void systemCursor(bool on) override {
    if (on) XUndefineCursor(dpy_, win_);
    else XDefineCursor(dpy_, win_, blank_);
  }

 private:
  void handle(XEvent& ev) {
    switch (ev.type) {
      case Expose:
        markChanged();
        break;
      case KeyPress:
      case KeyRelease: {
        char text[8];
        KeySym sym = 0;
        int n = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
        // Index 0 ignores modifiers, so Shift with the A key still gives AKEY, while the text
        // gives KEYBD the value 65 for "A".
        KeySym base = XLookupKeysym(&ev.xkey, 0);
        if (Device d = keyDevice(base)) {
          // A device number must stay below 256, or set() throws.
          keysDown_.set(size_t(d), ev.type == KeyPress);
          windowInput(d, ev.type == KeyPress ? 1 : 0);
        }
        // The cast to uint8_t keeps characters above 127 positive: 0xE9 is sent as 233, not -23.
        // Keys without text, such as Shift, send no KEYBD.
        if (ev.type == KeyPress && n == 1) windowInput(KEYBD, short(uint8_t(text[0])));
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        Device d = ev.xbutton.button == 1 ? LEFTMOUSE
                   : ev.xbutton.button == 2 ? MIDDLEMOUSE
                   : ev.xbutton.button == 3 ? RIGHTMOUSE : 0;
        // The position goes first, so the button event follows up-to-date coordinates. Buttons
        // other than 1 to 3 send the position alone.
        pointer(ev.xbutton.x, ev.xbutton.y);
        if (d) windowInput(d, ev.type == ButtonPress ? 1 : 0);
        break;
      }
      case MotionNotify:
        pointer(ev.xmotion.x, ev.xmotion.y);
        break;
      case FocusIn:
        windowInput(INPUTCHANGE, current() ? short(current()->gid) : 1);
        break;
      case FocusOut:
        // A key held now is released where this window no longer hears it: it is let go here,
        // or it would read as held until pressed again.
        for (size_t d = 0; d < keysDown_.size(); ++d)
          if (keysDown_.test(d)) windowLetGo(Device(d));
        // Emptied so that a second FocusOut does not let the same keys go again.
        keysDown_.reset();
        windowInput(INPUTCHANGE, 0);
        break;
      case ClientMessage:
        if (Atom(ev.xclient.data.l[0]) == wmDelete_) windowInput(WINQUIT, current() ? short(current()->gid) : 1);
        break;
      default:
        break;
    }
  }
  // Sends both coordinates each time, even if one is unchanged, with y turned to count from the
  // bottom.
  void pointer(int x, int y) {
    windowInput(MOUSEX, short(x));
    windowInput(MOUSEY, short(height_ - 1 - y));
  }

  int width_, height_;
  Display* dpy_ = nullptr;
  ::Window win_ = 0;
  GLXContext ctx_ = nullptr;
  ::Cursor blank_ = 0;
  Atom wmDelete_ = 0;
  std::bitset<256> keysDown_;  // the key devices pressed in this window and not yet released
};

}  // namespace

std::unique_ptr<Backend> makeGlxBackend(int width, int height) {
  auto b = std::make_unique<GlxBackend>(width, height);
  if (!b->open()) return nullptr;
  return b;
}

}  // namespace irisgl::detail
