// The IRIS GL calls zelko uses, over OpenGL on Mesa (platform/irisgl). Coordinates, devices,
// tokens and argument orders are those of IRIS GL; 32-bit IRIS "long" values are int32_t.
//
// Pixel memory (lrectwrite, lrectread) has the frame-buffer layout of platform/bytes/pixel.h:
// a 32-bit pixel is the bytes A, B, G, R; a 24-bit pixel B, G, R with rows padded to 4 bytes;
// rows run bottom to top. Packed colours (cpack) are 0xAABBGGRR values.
//
// The screen is a fixed rectangle (irisgl::setScreenSize, default 1280 x 1024). With DISPLAY
// set it is shown in an X11 window through GLX; otherwise it is drawn off-screen (OSMesa).
// Both give the same pixels.
#pragma once

#include <cstdint>

#include "platform/irisgl/device.h"

typedef unsigned char Byte;
typedef int32_t Boolean;
typedef char* String;
typedef short Angle;
typedef short Screencoord;
typedef short Scoord;
typedef int32_t Icoord;
typedef float Coord;
typedef float Matrix[4][4];
typedef unsigned short Colorindex;
typedef unsigned char RGBvalue;
typedef unsigned short Device;
typedef unsigned short Linestyle;
typedef unsigned short Pattern16[16];
typedef unsigned short Pattern32[64];
typedef int32_t Object;
typedef int32_t Tag;
typedef int32_t Offset;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// getgdesc inquiries.
#define GD_XPMAX 0
#define GD_YPMAX 1
#define GD_XMMAX 2
#define GD_YMMAX 3
#define GD_ZMIN 4
#define GD_ZMAX 5
#define GD_BITS_NORM_SNG_RED 6
#define GD_BITS_NORM_SNG_GREEN 7
#define GD_BITS_NORM_SNG_BLUE 8
#define GD_BITS_NORM_DBL_RED 9
#define GD_BITS_NORM_DBL_GREEN 10
#define GD_BITS_NORM_DBL_BLUE 11
#define GD_BITS_NORM_SNG_CMODE 12
#define GD_BITS_NORM_DBL_CMODE 13
#define GD_BITS_NORM_SNG_MMAP 14
#define GD_BITS_NORM_DBL_MMAP 15
#define GD_BITS_NORM_ZBUFFER 16
#define GD_BITS_OVER_SNG_CMODE 17
#define GD_BITS_UNDR_SNG_CMODE 18
#define GD_BITS_PUP_SNG_CMODE 19
#define GD_BITS_NORM_SNG_ALPHA 21
#define GD_BITS_NORM_DBL_ALPHA 22
#define GD_BITS_CURSOR 23
#define GD_TIMERHZ 66
#define GD_BITS_ACBUF 71
#define GD_BITS_ACBUF_HW 84
#define GD_TEXTURE_MAX (-10)
#define GD_NOLIMIT (-2)

// drawmode planes.
#define NORMALDRAW 0x010
#define PUPDRAW 0x020
#define OVERDRAW 0x040
#define UNDERDRAW 0x080
#define CURSORDRAW 0x100

// readsource.
#define SRC_AUTO 0
#define SRC_FRONT 1
#define SRC_BACK 2
#define SRC_ZBUFFER 3
#define SRC_PUP 4
#define SRC_OVER 5
#define SRC_UNDER 6
#define SRC_FRAMEGRABBER 7
#define SRC_ILBUFFER_1 1000

// getbuffer.
#define NOBUFFER 0x0
#define BCKBUFFER 0x1
#define FRNTBUFFER 0x2
#define BOTHBUFFERS 0x3
#define DRAWZBUFFER 0x4

// getdisplaymode.
#define DMRGB 0
#define DMSINGLE 1
#define DMDOUBLE 2
#define DMRGBDOUBLE 5

// mmode.
#define MSINGLE 0
#define MPROJECTION 1
#define MVIEWING 2
#define MTEXTURE 3

// shademodel.
#define FLAT 0
#define GOURAUD 1

// blendfunction factors.
#define BF_ZERO 0
#define BF_ONE 1
#define BF_DC 2
#define BF_SC 2
#define BF_MDC 3
#define BF_MSC 3
#define BF_SA 4
#define BF_MSA 5
#define BF_DA 6
#define BF_MDA 7
#define BF_MIN_SA_MDA 8
// The constant blend colour's alpha and one minus it (blendcolor).
#define BF_CA 12
#define BF_MCA 13

// logicop.
#define LO_ZERO 0x0
#define LO_AND 0x1
#define LO_ANDR 0x2
#define LO_SRC 0x3
#define LO_ANDI 0x4
#define LO_DST 0x5
#define LO_XOR 0x6
#define LO_OR 0x7
#define LO_NOR 0x8
#define LO_XNOR 0x9
#define LO_NDST 0xa
#define LO_ORR 0xb
#define LO_NSRC 0xc
#define LO_ORI 0xd
#define LO_NAND 0xe
#define LO_ONE 0xf

// afunction and zfunction.
#define AF_NEVER 0
#define AF_LESS 1
#define AF_EQUAL 2
#define AF_LEQUAL 3
#define AF_GREATER 4
#define AF_NOTEQUAL 5
#define AF_GEQUAL 6
#define AF_ALWAYS 7
#define ZF_NEVER 0
#define ZF_LESS 1
#define ZF_EQUAL 2
#define ZF_LEQUAL 3
#define ZF_GREATER 4
#define ZF_NOTEQUAL 5
#define ZF_GEQUAL 6
#define ZF_ALWAYS 7

// acbuf.
#define AC_CLEAR 0
#define AC_ACCUMULATE 1
#define AC_CLEAR_ACCUMULATE 2
#define AC_RETURN 3
#define AC_MULT 4
#define AC_ADD 5

// pixmode.
#define PM_SHIFT 0
#define PM_EXPAND 1
#define PM_C0 2
#define PM_C1 3
#define PM_ADD24 4
#define PM_SIZE 5
#define PM_OFFSET 6
#define PM_STRIDE 7
#define PM_TTOB 8
#define PM_RTOL 9
#define PM_ZDATA 10

// curstype.
#define C16X1 0
#define C16X2 1
#define C32X1 2
#define C32X2 3
#define CCROSS 4

// glcompat.
#define GLC_OLDPOLYGON 0
#define GLC_ZRANGEMAP 1
#define GLC_MQUEUERATE 2
#define GLC_SOFTATTACH 3
#define GLC_MANAGEBG 4
#define GLC_SLOWMAPCOLORS 5
#define GLC_INPUTCHANGEBUG 6
#define GLC_NOBORDERBUG 7
#define GLC_SET_VSYNC 8
#define GLC_GET_VSYNC 9
#define GLC_VSYNC_SLEEP 10
// The video board's extensions: mode 1005 with the record {6970, on, 0} switches live-video
// reading on or off; mode 9000 with {width, height, x, y, 0, 0} copies the next live field
// (width by height) to every second row from (x, y) of the current window, its top line
// highest while pixmode 8 is 1.
#define GLC_VIDEO_READ 1005
#define GLC_VIDEO_READ_KEY 6970
#define GLC_VIDEO_FIELD 9000

// getgconfig.
#define GC_BITS_RED 0
#define GC_BITS_GREEN 1
#define GC_BITS_BLUE 2
#define GC_BITS_ALPHA 3
#define GC_BITS_ZBUFFER 4
#define GC_ZMIN 5
#define GC_ZMAX 6
#define GC_BITS_STENCIL 7
#define GC_BITS_ACBUF 8
#define GC_MS_SAMPLES 9
#define GC_BITS_MS_ZBUFFER 10
#define GC_MS_ZMIN 11
#define GC_MS_ZMAX 12
#define GC_BITS_MS_STENCIL 13
#define GC_STEREO 14
#define GC_DOUBLE 15

// The first colours of the normal colour map.
#define BLACK 0
#define RED 1
#define GREEN 2
#define YELLOW 3
#define BLUE 4
#define MAGENTA 5
#define CYAN 6
#define WHITE 7

// texbind and tevbind targets: TX_TEXTURE_IDLE frees the texture named.
#define TX_TEXTURE_0 0
#define TX_TEXTURE_IDLE 2
#define TV_ENV0 0

// texdef2d properties and their values. The graphics board's own tokens (0xF00, and the
// pairs 0x600 and 0x700 with a value) are accepted and have no effect.
#define TX_NULL 0x000
#define TX_MINFILTER 0x100
#define TX_MAGFILTER 0x200
#define TX_WRAP 0x300
#define TX_WRAP_S 0x310
#define TX_WRAP_T 0x320
#define TX_POINT 0x110
#define TX_BILINEAR 0x220
#define TX_MIPMAP_LINEAR 0x122
#define TX_MIPMAP_BILINEAR 0x123
#define TX_REPEAT 0x301
#define TX_CLAMP 0x302

// tevdef properties.
#define TV_NULL 0x000
#define TV_MODULATE 0x101

// texgen coordinates and modes.
#define TX_S 0
#define TX_T 1
#define TG_OFF 0
#define TG_ON 1
#define TG_LINEAR 3
#define TG_SPHEREMAP 4

// nmode.
#define NAUTO 0
#define NNORMALIZE 1

// lmdef definitions, lmbind targets and the properties of their lists.
#define DEFMATERIAL 0
#define DEFLIGHT 100
#define DEFLMODEL 200
#define MATERIAL 1000
#define LIGHT0 1100
#define LIGHT7 1107
#define LMODEL 1200
#define LMNULL 0
#define EMISSION 1
#define AMBIENT 2
#define DIFFUSE 3
#define SPECULAR 4
#define SHININESS 5
#define ALPHA 7
#define LCOLOR 101
#define POSITION 102
#define SPOTDIRECTION 103
#define SPOTLIGHT 104
#define LOCALVIEWER 201
#define ATTENUATION 202
#define TWOSIDE 204

// lmcolor modes.
#define LMC_COLOR 0
#define LMC_EMISSION 1
#define LMC_AMBIENT 2
#define LMC_DIFFUSE 3
#define LMC_SPECULAR 4
#define LMC_AD 5
#define LMC_NULL 6

// fbsubtexload flags: 2 loads the texture bound to the current window.
#define TX_BOUND_TEXTURE 2

// setpup modes.
#define PUP_NONE 0
#define PUP_GREY 1
#define PUP_BOX 2
#define PUP_CHECK 4

// Connection and windows.
int32_t dglopen(const char* server, int32_t type);
void dglclose(int32_t server);
int32_t gversion(char* version);  // writes at most 12 bytes
int32_t getgdesc(int32_t inquiry);
void prefposition(int32_t x1, int32_t x2, int32_t y1, int32_t y2);
void prefsize(int32_t width, int32_t height);
void noborder();
void foreground();
int32_t winopen(const char* title);
int32_t swinopen(int32_t parent);
void winclose(int32_t gid);
void winset(int32_t gid);
int32_t winget();
void winpush();
void winpop();
void winposition(int32_t x1, int32_t x2, int32_t y1, int32_t y2);
void winmove(int32_t x, int32_t y);
void getorigin(int32_t* x, int32_t* y);
void getsize(int32_t* width, int32_t* height);
void reshapeviewport();
void fullscrn();
void endfullscrn();
void RGBmode();
void cmode();
void doublebuffer();
void singlebuffer();
void overlay(int32_t planes);
void acsize(int32_t planes);  // bits a component from the next gconfig on (default 0)
void zbsize(int32_t planes);
void mssize(int32_t samples, int32_t zbits, int32_t stencilbits);
void stensize(int32_t planes);
int32_t ilbuffer(int32_t count);
void gconfig();
int32_t getgconfig(int32_t what);
int32_t getdisplaymode();
int32_t getplanes();
void swapinterval(short interval);
void glcompat(int32_t mode, intptr_t value);  // GLC_GET_VSYNC: value is an int32_t*
void gflush();
void gsync();
void finish();
void ringbell();
void clkon();
void clkoff();
void blanktime(int32_t ticks);
void gammaramp(const short red[256], const short green[256], const short blue[256]);
int32_t getmonitor();
void setmonitor(short type);

// Event queue.
void qdevice(Device dev);
void unqdevice(Device dev);
int32_t isqueued(Device dev);
void qreset();
int32_t qtest();
int32_t qread(short* value);
void qenter(Device dev, short value);
int32_t getvaluator(Device dev);
void setvaluator(Device dev, short init, short vmin, short vmax);
int32_t getbutton(Device dev);

// Colour and drawing state.
void cpack(uint32_t packed);
void color(Colorindex index);
void RGBcolor(short red, short green, short blue);
void c3s(const short rgb[3]);
void c3i(const int32_t rgb[3]);
void c3f(const float rgb[3]);
void c4s(const short rgba[4]);
void c4i(const int32_t rgba[4]);
void c4f(const float rgba[4]);
int32_t getcolor();
void mapcolor(Colorindex index, short red, short green, short blue);
void getmcolor(Colorindex index, short* red, short* green, short* blue);
void drawmode(int32_t mode);
int32_t getdrawmode();
void defpattern(short n, short size, const unsigned short* mask);
void setpattern(short n);
int32_t getpattern();
void deflinestyle(short n, Linestyle pattern);
void setlinestyle(short n);
void linewidth(short width);
void linewidthf(float width);
void shademodel(int32_t model);
int32_t getsm();
void linesmooth(int32_t mode);  // kept as state; lines stay aliased, so pixels stay exact
void polysmooth(int32_t mode);  // accepted; polygons stay aliased
int32_t getlwidth();
int32_t getlstyle();
void concave(Boolean on);
void subpixel(Boolean on);
void dither(int32_t mode);
void blendfunction(int32_t sfactor, int32_t dfactor);
// The constant colour of the BF_CA and BF_MCA factors, each component 0..1 (default 0, 0, 0, 0).
void blendcolor(float red, float green, float blue, float alpha);
void logicop(int32_t op);
void afunction(int32_t ref, int32_t func);
void zbuffer(Boolean on);
void zfunction(int32_t func);

// Primitives.
void clear();
void zclear();
void czclear(uint32_t packed, int32_t depth);
void rect(Coord x1, Coord y1, Coord x2, Coord y2);
void recti(Icoord x1, Icoord y1, Icoord x2, Icoord y2);
void rects(Scoord x1, Scoord y1, Scoord x2, Scoord y2);
void rectf(Coord x1, Coord y1, Coord x2, Coord y2);
void rectfi(Icoord x1, Icoord y1, Icoord x2, Icoord y2);
void rectfs(Scoord x1, Scoord y1, Scoord x2, Scoord y2);
void sbox(Coord x1, Coord y1, Coord x2, Coord y2);
void sboxf(Coord x1, Coord y1, Coord x2, Coord y2);
void circ(Coord x, Coord y, Coord radius);
void circi(Icoord x, Icoord y, Icoord radius);
void circs(Scoord x, Scoord y, Scoord radius);
void circf(Coord x, Coord y, Coord radius);
void circfi(Icoord x, Icoord y, Icoord radius);
void circfs(Scoord x, Scoord y, Scoord radius);
void polf(int32_t n, const Coord points[][3]);
void polf2(int32_t n, const Coord points[][2]);
void polf2i(int32_t n, const Icoord points[][2]);
void poly(int32_t n, const Coord points[][3]);
void poly2(int32_t n, const Coord points[][2]);
void poly2i(int32_t n, const Icoord points[][2]);
void move2(Coord x, Coord y);
void move2i(Icoord x, Icoord y);
void move2s(Scoord x, Scoord y);
void draw2(Coord x, Coord y);
void draw2i(Icoord x, Icoord y);
void draw2s(Scoord x, Scoord y);
void move(Coord x, Coord y, Coord z);
void draw(Coord x, Coord y, Coord z);
void bgnpoint();
void endpoint();
void bgnline();
void endline();
void bgnclosedline();
void endclosedline();
void bgnpolygon();
void endpolygon();
void bgntmesh();
void swaptmesh();
void endtmesh();
void bgnqstrip();
void endqstrip();
void v2s(const short v[2]);
void v2i(const int32_t v[2]);
void v2f(const float v[2]);
void v2d(const double v[2]);
void v3s(const short v[3]);
void v3i(const int32_t v[3]);
void v3f(const float v[3]);
void v3d(const double v[3]);
void v4f(const float v[4]);
void n3f(const float n[3]);  // the normal of the vertices that follow

// Cubic curve segments. A basis matrix has rows for t^3, t^2, t and 1 and columns for the four
// control points; crv and rcrv draw one segment with the current basis as curveprecision
// lines (10 until it is set; nothing before a curvebasis names a defined basis).
void defbasis(int32_t id, const Matrix mat);
void curvebasis(short basisId);
void curveprecision(short segments);
void crv(const Coord geom[4][3]);
void rcrv(const Coord geom[4][4]);  // rational: x, y and z divided by w

// Character position and raster text. charstr writes in the system font (fixed width, 13
// pixels) whether or not the program started the font manager.
void cmov2i(Icoord x, Icoord y);
void cmov2s(Scoord x, Scoord y);
void cmov2(Coord x, Coord y);
void cmov(Coord x, Coord y, Coord z);
void getcpos(Screencoord* x, Screencoord* y);
void charstr(const char* text);

// Matrices and viewports.
void mmode(short mode);
int32_t getmmode();
void ortho2(Coord left, Coord right, Coord bottom, Coord top);
void ortho(Coord left, Coord right, Coord bottom, Coord top, Coord near_, Coord far_);
void window(Coord left, Coord right, Coord bottom, Coord top, Coord near_, Coord far_);
void perspective(Angle fovy, float aspect, Coord near_, Coord far_);
void loadmatrix(const Matrix m);
void multmatrix(const Matrix m);
void getmatrix(Matrix m);
void pushmatrix();
void popmatrix();
void translate(Coord x, Coord y, Coord z);
void scale(float x, float y, float z);
void rot(float degrees, char axis);
void rotate(Angle tenths, char axis);
void lookat(Coord vx, Coord vy, Coord vz, Coord px, Coord py, Coord pz, Angle twist);
void viewport(Screencoord left, Screencoord right, Screencoord bottom, Screencoord top);
void getviewport(Screencoord* left, Screencoord* right, Screencoord* bottom, Screencoord* top);
void pushviewport();
void popviewport();
void scrmask(Screencoord left, Screencoord right, Screencoord bottom, Screencoord top);
void getscrmask(Screencoord* left, Screencoord* right, Screencoord* bottom, Screencoord* top);

// Buffers and masks.
void frontbuffer(Boolean on);
void backbuffer(Boolean on);
int32_t getbuffer();
void zdraw(Boolean on);
void readsource(int32_t source);
void wmpack(uint32_t mask);
void writemask(Colorindex mask);
void RGBwritemask(short red, short green, short blue);
int32_t getwritemask();
void swapbuffers();

// Pixel rectangles.
void pixmode(int32_t mode, int32_t value);
void rectzoom(float xfactor, float yfactor);
void lrectwrite(Screencoord x1, Screencoord y1, Screencoord x2, Screencoord y2,
                const uint32_t* pixels);
int32_t lrectread(Screencoord x1, Screencoord y1, Screencoord x2, Screencoord y2,
                  uint32_t* pixels);
void rectcopy(Screencoord x1, Screencoord y1, Screencoord x2, Screencoord y2,
              Screencoord newx, Screencoord newy);

// Accumulation buffer.
void acbuf(int32_t op, float value);

// Textures. texdef2d defines texture `index` of 2 (alpha x 256 + intensity), 3 (bytes B, G, R)
// or 4 (bytes A, B, G, R) components, rows bottom to top padded to 4 bytes; with no image it
// only sizes the texture. A textured primitive needs a defined texture and a defined
// environment bound to the current window (id 0 unbinds).
void texdef2d(int32_t index, int32_t components, int32_t width, int32_t height,
              const uint32_t* image, int32_t nprops, const float* props);
void tevdef(int32_t index, int32_t nprops, const float* props);
void texbind(int32_t target, int32_t id);
void tevbind(int32_t target, int32_t id);
int32_t istexloaded(int32_t target, int32_t id);
// Texture coordinate of the vertices that follow.
void t2f(const float st[2]);
// Generation of coordinate TX_S or TX_T: TG_OFF, TG_ON, or the mode to generate by
// (TG_LINEAR with `params` the plane a, b, c, d in object coordinates; TG_SPHEREMAP).
void texgen(int32_t coord, int32_t mode, const float* params);
// Loads the part s0..s1, t0..t1 (fractions of its size) of the texture bound to the current
// window from the read source at window pixel (x, y).
void fbsubtexload(int32_t x, int32_t y, int32_t target, int32_t id, float s0, float s1, float t0,
                  float t1, uint32_t flags);
// Draws into image layer `n` (1) off screen instead of the colour buffers (0: back to them);
// readsource(SRC_ILBUFFER_1) reads it.
void ildraw(int32_t n);

// Lighting. lmdef defines (or changes) a material, light or lighting model from a list of
// properties and values ending with LMNULL; lmbind binds one (index 0 unbinds). Primitives
// are lit while a material and a model are bound; a light takes the viewing matrix current
// when it is bound.
void lmdef(short deftype, short index, short np, const float* props);
void lmbind(short target, short index);
void lmcolor(int32_t mode);
// NAUTO: normals as given; NNORMALIZE: normals made unit length.
void nmode(int32_t mode);
// A filled, lit sphere: centre x, y, z and radius.
void sphdraw(const float sphere[4]);

// Depth range of the z-buffer, in GD_ZMIN..GD_ZMAX.
void lsetdepth(int32_t near_, int32_t far_);

// Cursors.
void defcursor(short n, const unsigned short* glyph);
void curorigin(short n, short xorigin, short yorigin);
void setcursor(short n, Colorindex color, Colorindex writemask);
void curstype(int32_t type);
void cursoff();
void curson();

// Picking.
void pick(short* buffer, int32_t size);
void picksize(short width, short height);
void initnames();
void loadname(short name);
void pushname(short name);
void popname();
int32_t endpick(short* buffer);

// Pop-up menus ("%t %x %l %m |").
int32_t defpup(const char* text, ...);
int32_t newpup();
void addtopup(int32_t menu, const char* text, ...);
int32_t dopup(int32_t menu);
void freepup(int32_t menu);
void setpup(int32_t menu, int32_t entry, int32_t mode);

// Display objects.
Object genobj();
void makeobj(Object obj);
Object getopenobj();
void closeobj();
void callobj(Object obj);
void delobj(Object obj);
// The world points on the near and far planes under window point (sx, sy), through the
// viewport and matrices that the viewing object `vobj` loads (from an identity matrix).
void mapw(Object vobj, Screencoord sx, Screencoord sy, Coord* wx1, Coord* wy1, Coord* wz1,
          Coord* wx2, Coord* wy2, Coord* wz2);
Boolean isobj(Object obj);

// Font manager.
typedef struct fmfont* fmfonthandle;
typedef struct fmfontinfo {
  int32_t printermatched;
  int32_t fixed_width;
  int32_t xorig;
  int32_t yorig;
  int32_t xsize;
  int32_t ysize;
  int32_t height;
  int32_t nglyphs;
} fmfontinfo;
void fminit();
fmfonthandle fmfindfont(const char* name);
fmfonthandle fmscalefont(fmfonthandle font, double scale);
void fmsetfont(fmfonthandle font);
void fmfreefont(fmfonthandle font);
int32_t fmprstr(const char* text);
int32_t fmgetstrwidth(fmfonthandle font, const char* text);
int32_t fmgetfontinfo(fmfonthandle font, fmfontinfo* info);

// zelko's own controls of the layer.
namespace irisgl {

// Size of the screen in pixels; takes effect at the next dglopen/winopen (default 1280 x 1024).
void setScreenSize(int width, int height);
// What ilbuffer answers (image layers, default 1) and getgdesc(GD_TEXTURE_MAX) (texture
// memory in bytes, default 16777216).
void setImageLayers(int32_t count);
void setTextureMemory(int32_t bytes);
// Rate of the retrace counter and of swapinterval (default 60 Hz).
void setRetraceRate(double hz);
// Writes what the screen shows (front buffer with overlay, pop-up planes and cursor) to a PNG
// file. Returns false (errno set) when the file cannot be written or no window is open.
bool screenshot(const char* path);
// "glx" or "osmesa" once a window is open, else "".
const char* backendName();
// Pen pressure from the replay script (0..1); negative when no script sets it.
float replayPressure();
// The seconds the replay script's "later" lines have let pass; 0 without a script.
int64_t replaySecondsAhead();
// For a modal loop that polls the input state while a replay script drives the program:
// takes in exactly one change of input from the script (an event or a pointer move), running
// the pressure and screenshot lines before it and passing "idle" lines, since the loop is
// waiting for input. False when the script has ended (or no script is running).
bool replayAdvance();
// For a loop that polls the pointer while a replay script drives the program (a drag waiting for
// the button to come up): takes in the script's next change of input; once the script has ended,
// waits in qread, which ends the program as when a script runs out while the program waits for
// input. Does nothing without a script.
void replayWaitForInput();
// The font fmsetfont last made current (0: none), for text measured in the font it is
// written in.
fmfonthandle currentFont();

// The live picture of a video board for the glcompat field copy: reading switched on or off,
// and the next field (width x height packed pixels, top line first; false: none).
struct LiveVideo {
  void (*reading)(bool on);
  bool (*nextField)(int width, int height, uint32_t* out);
};
void setLiveVideo(const LiveVideo* source);  // null: no board
// Screen regions of the front plane for a board's screen nodes: y counted from the top of
// the screen, packed pixels, top line first. Outside the screen reads as 0.
void videoWriteScreen(int x, int yTop, int width, int height, const uint32_t* packed);
void videoReadScreen(int x, int yTop, int width, int height, uint32_t* packed);
// The monitor-setting program ("-n -g NAME"; ZELKO_SETMON, else the one built with the
// layer); it writes the timing it sets into the file named by ZELKO_SETMON_STATE, which
// getmonitor and displayTiming read. getmonitor then answers MonitorCustom.
const char* monitorProgram();
const char* displayTiming();
constexpr int32_t MonitorCustom = 0x100;

}  // namespace irisgl
