// The GLX back-end in an X11 window of a private Xvfb server gives the same pixels as the
// off-screen back-end for the same calls: two combined scenes on a full screen, and each
// scene the layer's groups compare with plain OpenGL, on the screen of their tests. Each
// back-end runs in its own child process; the test process itself never opens a context.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "tests/platform/irisgl/depth_scene.h"
#include "tests/platform/irisgl/lighting_scenes.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/platform/irisgl/texture_scenes.h"
#include "tests/support/xvfb.h"

namespace {

void scene() {
  prefposition(0, 1279, 0, 1023);
  noborder();
  winopen("glx");
  RGBmode();
  doublebuffer();
  gconfig();
  frontbuffer(TRUE);
  cpack(0xff204060);
  clear();
  frontbuffer(FALSE);
  cpack(0xff336699);
  rectf(10, 10, 200, 120);
  cpack(0xff00ffff);
  circf(400, 300, 80);
  cpack(0xffff00ff);
  circ(400, 300, 120);
  static const Coord tri[3][2] = {{600, 100}, {900, 150}, {700, 500}};
  cpack(0x80ffffff);
  blendfunction(BF_SA, BF_MSA);
  polf2(3, tri);
  blendfunction(BF_ONE, BF_ZERO);
  cpack(0xff0000ff);
  linewidth(2);
  move2(20, 600);
  draw2(1200, 900);
  linewidth(1);
  static const unsigned short stripes[16] = {0xf0f0, 0xf0f0, 0x0f0f, 0x0f0f, 0xf0f0, 0xf0f0,
                                             0x0f0f, 0x0f0f, 0xf0f0, 0xf0f0, 0x0f0f, 0x0f0f,
                                             0xf0f0, 0xf0f0, 0x0f0f, 0x0f0f};
  defpattern(1, 16, stripes);
  setpattern(1);
  cpack(0xff00ff00);
  rectf(1000, 10, 1270, 300);
  setpattern(0);
  std::vector<uint8_t> frame(px::rowBytes(301, 24) * 101);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7);
  pixmode(PM_SIZE, 24);
  rectzoom(1.5f, 2);
  lrectwrite(50, 700, 350, 800, reinterpret_cast<const uint32_t*>(frame.data()));
  rectzoom(1, 1);
  pixmode(PM_SIZE, 32);
  wmpack(0x3f3f3f3f);
  cpack(0xffffffff);
  rectf(800, 600, 1000, 1000);
  wmpack(0xffffffff);
  swapbuffers();
  drawmode(PUPDRAW);
  mapcolor(1, 255, 0, 0);
  mapcolor(2, 0, 0, 255);
  mapcolor(3, 255, 255, 255);
  logicop(LO_XOR);
  color(3);
  rectf(100, 100, 500, 400);
  color(1);
  rectf(300, 300, 700, 700);
  logicop(LO_SRC);
  drawmode(NORMALDRAW);
  unsigned short glyph[128] = {};
  for (int r = 0; r < 32; ++r) glyph[2 * r] = glyph[64 + 2 * r + 1] = 0xffff;
  curstype(C32X2);
  defcursor(1, glyph);
  curorigin(1, 16, 16);
  setcursor(1, 0, 0);
  setvaluator(MOUSEX, 640, 0, 1279);
  setvaluator(MOUSEY, 512, 0, 1023);
}

// Textures (from memory and from the image layer), lighting and the z-buffer.
void shadedScene() {
  static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  prefposition(0, 1279, 0, 1023);
  noborder();
  winopen("glx");
  RGBmode();
  gconfig();
  cpack(0xff102030);
  clear();
  std::vector<uint32_t> texels(16 * 16);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 0x01030507u) | 0x80000000u;
  const float props[] = {TX_MINFILTER, TX_MIPMAP_BILINEAR, TX_MAGFILTER, TX_BILINEAR, TX_WRAP,
                         TX_REPEAT, TX_NULL};
  const float env[] = {TV_MODULATE, TV_NULL};
  texdef2d(1, 4, 16, 16, texels.data(), 0, props);
  tevdef(1, 0, env);
  tevbind(TV_ENV0, 1);
  // The image layer's picture becomes texture 2.
  ildraw(1);
  readsource(SRC_ILBUFFER_1);
  cpack(0xff00ff00);
  clear();
  cpack(0xffff00ff);
  rectf(0, 0, 15, 31);
  texdef2d(2, 3, 32, 32, nullptr, 0, props);
  texbind(TX_TEXTURE_0, 2);
  fbsubtexload(0, 0, TX_TEXTURE_0, 2, 0, 1, 0, 1, TX_BOUND_TEXTURE);
  ildraw(0);
  readsource(SRC_AUTO);
  mmode(MVIEWING);
  perspective(450, 1.25f, 1, 20);
  loadmatrix(identity);
  translate(0, 0, -6);
  const float material[] = {DIFFUSE, 0.8f, 0.7f, 0.5f, SPECULAR, 0.5f, 0.5f, 0.5f, SHININESS, 30,
                            LMNULL};
  const float light[] = {LCOLOR, 1, 0.9f, 0.8f, POSITION, 1, 2, 3, 1, LMNULL};
  const float model[] = {LOCALVIEWER, 1, TWOSIDE, 1, LMNULL};
  lmdef(DEFMATERIAL, 1, 0, material);
  lmdef(DEFLIGHT, 1, 0, light);
  lmdef(DEFLMODEL, 1, 0, model);
  lmbind(LIGHT0, 1);
  lmbind(LMODEL, 1);
  zbuffer(TRUE);
  zclear();
  for (int part = 0; part < 3; ++part) {
    pushmatrix();
    translate(-2.5f + 2.5f * float(part), 0, 0);
    rot(-50 + 30 * float(part), 'x');
    texbind(TX_TEXTURE_0, part == 2 ? 2 : 1);
    if (part == 1) {
      lmbind(MATERIAL, 1);
      lmcolor(LMC_AD);
    }
    bgnqstrip();
    for (int i = 0; i <= 8; ++i)
      for (int edge = 0; edge < 2; ++edge) {
        const float v[3] = {-1 + 0.25f * float(i), edge ? 1.5f : -1.5f, 0.3f * float(i % 2)};
        const float n[3] = {0.3f * float(i % 3), 0, 1}, st[2] = {0.3f * float(i), float(edge) * 2};
        cpack(0xff000000u | uint32_t(i * 30) << 8 | 0xc0u);
        n3f(n);
        t2f(st);
        v3f(v);
      }
    endqstrip();
    lmbind(MATERIAL, 0);
    popmatrix();
  }
  texbind(TX_TEXTURE_0, 0);
  const float sphere[4] = {0, -1.5f, 1, 0.8f};
  lmbind(MATERIAL, 1);
  sphdraw(sphere);
  zbuffer(FALSE);
}

// A child of a test process that drew already opens its own screen (w x h) and back-end.
void startAfresh(int w, int h) {
  while (int32_t gid = winget()) winclose(gid);
  irisgl::detail::closeScreen();
  irisgl::setScreenSize(w, h);
}

// Runs a scene in a child process on a w x h screen, with or without DISPLAY; returns its
// back-end name and the composed screen.
bool runChild(const std::string& display, const std::string& out, int w, int h,
              std::string* backend, std::vector<uint32_t>* pixels,
              const std::function<void()>& scene) {
  pid_t pid = fork();
  if (pid == 0) {
    unsetenv("ZELKO_EVENTS");
    if (display.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", display.c_str(), 1);
    startAfresh(w, h);
    scene();
    std::vector<uint32_t> img = irisgl::detail::composeScreen();
    if (!display.empty()) {
      // What the X window shows is the composed screen.
      gflush();
      irisgl::detail::present();
      Display* dpy = XOpenDisplay(display.c_str());
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
      if (n == 0) _exit(2);
      XImage* shown = XGetImage(dpy, children[n - 1], 0, 0, unsigned(w), unsigned(h), AllPlanes,
                                ZPixmap);
      if (!shown) _exit(3);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          unsigned long p = XGetPixel(shown, x, h - 1 - y);
          uint32_t want = img[size_t(y) * size_t(w) + size_t(x)];
          if (((p >> 16) & 0xff) != px::red(want) || ((p >> 8) & 0xff) != px::green(want) ||
              (p & 0xff) != px::blue(want))
            _exit(4);
        }
    }
    std::ofstream f(out, std::ios::binary);
    std::string name = irisgl::backendName();
    f << name << '\n';
    f.write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size() * 4));
    f.close();
    _exit(f ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream f(out, std::ios::binary);
  std::getline(f, *backend);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  pixels->resize(bytes.size() / 4);
  std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(pixels->size() * 4),
            reinterpret_cast<char*>(pixels->data()));
  return true;
}

// Draws `scene` on a w x h screen under GLX in the private Xvfb server and off-screen; the
// two screens must be the same. The off-screen one is returned.
void expectSameScreens(const Xvfb& server, int w, int h, const std::function<void()>& scene,
                       std::vector<uint32_t>* off) {
  std::string glxName, offName;
  std::vector<uint32_t> glx;
  ASSERT_TRUE(runChild(server.display, std::string(ZELKO_TEST_TMP) + "/glx.raw", w, h, &glxName,
                       &glx, scene))
      << "the GLX child failed";
  ASSERT_TRUE(runChild("", std::string(ZELKO_TEST_TMP) + "/off.raw", w, h, &offName, off, scene))
      << "the off-screen child failed";
  EXPECT_EQ(glxName, "glx");
  EXPECT_EQ(offName, "osmesa");
  ASSERT_EQ(glx.size(), size_t(w) * size_t(h));
  ASSERT_EQ(off->size(), glx.size());
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < glx.size(); ++i)
    if (glx[i] != (*off)[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at " << first % size_t(w) << "," << first / size_t(w) << ": "
                        << std::hex << glx[first] << " for " << (*off)[first];
}

TEST(Glx, SamePixelsAsOffScreen) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::vector<uint32_t> off;
  expectSameScreens(server, 1280, 1024, scene, &off);
  ASSERT_EQ(off.size(), size_t(1280 * 1024));
  // The scene did draw: background, the pop-up XOR overlap and the cursor.
  EXPECT_EQ(off[size_t(1020) * 1280 + 5], 0xff204060u);
  EXPECT_EQ(off[size_t(50) * 1280 + 50], 0xff336699u);
  EXPECT_EQ(off[size_t(350) * 1280 + 350], 0xffff0000u);  // 3 ^ 1 = 2, blue
  EXPECT_EQ(off[size_t(512) * 1280 + 630], 0xffffffffu);
}

TEST(Glx, SameShadedPixelsAsOffScreen) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::vector<uint32_t> off;
  expectSameScreens(server, 1280, 1024, shadedScene, &off);
  size_t drawn = 0;
  for (uint32_t v : off) drawn += v != 0xff102030u;
  EXPECT_GT(drawn, size_t(1280 * 1024 / 10)) << "the scene drew";
}

// The comparison scenes of a group, each drawn as its group's test draws it (in the window
// covering the group's screen) under GLX and off screen: the same pixels, and a scene drawn
// over at least a quarter of the screen.
struct GroupScene {
  std::string name;
  std::function<void()> draw;
};
void expectSameGroupScreens(const std::vector<GroupScene>& scenes) {
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  for (const GroupScene& s : scenes) {
    SCOPED_TRACE(s.name);
    std::vector<uint32_t> off;
    expectSameScreens(server, kScreenW, kScreenH, [&] {
      if (openScreenWindow(kScreenW, kScreenH) <= 0) _exit(5);
      s.draw();
    }, &off);
    size_t drawn = 0;
    for (uint32_t v : off) drawn += (v & 0xffffff) != 0;
    EXPECT_GT(drawn, off.size() / 4) << "the scene drew";
  }
}

TEST(Glx, TextureScenesAsOffScreen) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  using namespace texture_scenes;
  std::vector<GroupScene> scenes;
  for (const Case& c : cases()) scenes.push_back({c.name, [&c] { drawCase(c); }});
  scenes.push_back({"loaded from the image layer", [] {
    std::vector<uint32_t> texels = frameTexels(4);
    bindModulate();
    defineImageLayerTexture(2, nullptr);
    drawInImageLayer(texels);
    loadFromImageLayer(2);
    drawStripWith(2);
  }});
  expectSameGroupScreens(scenes);
}

TEST(Glx, LightingScenesAsOffScreen) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  using namespace lighting_scenes;
  std::vector<GroupScene> scenes;
  for (const Case& c : cases()) scenes.push_back({c.name, [&c] {
    lightingView();
    drawLitCase(c);
  }});
  expectSameGroupScreens(scenes);
}

TEST(Glx, DepthSceneAsOffScreen) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  expectSameGroupScreens({{"intersecting quads", depth_scene::drawDepthScene}});
}

// In a child of the test: the program's w x h window on the private server, and a second
// connection to it, from which the test sends X input as the window system would.
struct ChildWindow {
  Display* dpy = nullptr;
  ::Window root = 0, win = 0;
};
ChildWindow openChildWindow(const std::string& display, int w, int h, const char* title) {
  alarm(30);
  unsetenv("ZELKO_EVENTS");
  setenv("DISPLAY", display.c_str(), 1);
  startAfresh(w, h);
  // Pointer input is clamped to the valuators' ranges, which earlier tests may have narrowed.
  setvaluator(MOUSEX, 0, 0, int16_t(w - 1));
  setvaluator(MOUSEY, 0, 0, int16_t(h - 1));
  prefposition(0, w - 1, 0, h - 1);
  winopen(title);
  RGBmode();
  gconfig();
  ChildWindow c;
  c.dpy = XOpenDisplay(display.c_str());
  ::Window parent = 0, *children = nullptr;
  unsigned n = 0;
  XQueryTree(c.dpy, DefaultRootWindow(c.dpy), &c.root, &parent, &children, &n);
  if (n == 0) _exit(1);
  c.win = children[n - 1];
  XFree(children);
  return c;
}

// X11 input of the window (sent here from a second connection) becomes IRIS GL events:
// the key's device and its character, the pointer position and the button.
TEST(Glx, WindowInputBecomesEvents) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::string out = std::string(ZELKO_TEST_TMP) + "/input.txt";
  pid_t pid = fork();
  if (pid == 0) {
    const ChildWindow c = openChildWindow(server.display, 1280, 1024, "input");
    Display* dpy = c.dpy;
    const ::Window root = c.root, win = c.win;
    for (Device d : {Device(KEYBD), Device(AKEY), Device(LEFTMOUSE), Device(MOUSEX)}) qdevice(d);
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = dpy;
    ev.xkey.window = win;
    ev.xkey.root = root;
    ev.xkey.same_screen = True;
    ev.xkey.keycode = XKeysymToKeycode(dpy, XK_a);
    XSendEvent(dpy, win, True, KeyPressMask, &ev);
    XEvent bev{};
    bev.xbutton.type = ButtonPress;
    bev.xbutton.display = dpy;
    bev.xbutton.window = win;
    bev.xbutton.root = root;
    bev.xbutton.same_screen = True;
    bev.xbutton.button = 1;
    bev.xbutton.x = 10;
    bev.xbutton.y = 20;
    XSendEvent(dpy, win, True, ButtonPressMask, &bev);
    XFlush(dpy);
    std::string seen;
    for (int i = 0; i < 4; ++i) {
      short v;
      int32_t d = qread(&v);
      seen += std::to_string(d) + "=" + std::to_string(v) + " ";
    }
    seen += "y=" + std::to_string(getvaluator(MOUSEY)) + " left=" + std::to_string(getbutton(LEFTMOUSE));
    std::ofstream(out) << seen;
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream f(out);
  std::string seen;
  std::getline(f, seen);
  EXPECT_EQ(seen, "11=1 513=97 266=10 103=1 y=1003 left=1");
}

// A key pressed in the window and released after the keyboard focus moved elsewhere is
// released when the focus leaves: it does not read as held for ever after.
TEST(Glx, KeysHeldWhenTheFocusLeavesAreLetGo) {
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::string out = std::string(ZELKO_TEST_TMP) + "/focus.txt";
  pid_t pid = fork();
  if (pid == 0) {
    const ChildWindow c = openChildWindow(server.display, 640, 480, "focus");
    Display* dpy = c.dpy;
    const ::Window root = c.root, win = c.win;
    const struct {
      KeySym sym;
      Device device;
    } keys[] = {{XK_Shift_L, LEFTSHIFTKEY}, {XK_Control_L, LEFTCTRLKEY}, {XK_Alt_L, LEFTALTKEY}};
    qdevice(INPUTCHANGE);
    for (const auto& k : keys) qdevice(k.device);
    ::Window other = XCreateSimpleWindow(dpy, root, 700, 0, 100, 100, 0, 0, 0);
    XMapWindow(dpy, other);
    XSync(dpy, False);
    // Reads the queue until `device` comes with a value matching `wanted`; what came is noted.
    std::string seen;
    const auto until = [&](Device device, bool (*wanted)(short)) {
      for (;;) {
        short v = 0;
        const int32_t d = qread(&v);
        seen += std::to_string(d) + "=" + std::to_string(v != 0) + " ";
        if (d == device && wanted(v)) return;
      }
    };
    for (const auto& k : keys) {
      XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
      XSync(dpy, False);
      until(INPUTCHANGE, [](short v) { return v != 0; });
      XEvent ev{};
      ev.xkey.type = KeyPress;
      ev.xkey.display = dpy;
      ev.xkey.window = win;
      ev.xkey.root = root;
      ev.xkey.same_screen = True;
      ev.xkey.keycode = XKeysymToKeycode(dpy, k.sym);
      XSendEvent(dpy, win, True, KeyPressMask, &ev);
      XSync(dpy, False);
      until(k.device, [](short v) { return v != 0; });
      XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
      XSync(dpy, False);
      until(INPUTCHANGE, [](short v) { return v == 0; });
      seen += "held=" + std::to_string(getbutton(k.device)) + " | ";
    }
    std::ofstream(out) << seen;
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream f(out);
  std::string seen;
  std::getline(f, seen);
  const std::string i = std::to_string(INPUTCHANGE) + "=";
  std::string want;
  for (Device d : {Device(LEFTSHIFTKEY), Device(LEFTCTRLKEY), Device(LEFTALTKEY)}) {
    const std::string k = std::to_string(d) + "=";
    want += i + "1 " + k + "1 " + k + "0 " + i + "0 held=0 | ";
  }
  EXPECT_EQ(seen, want);
}

}  // namespace
