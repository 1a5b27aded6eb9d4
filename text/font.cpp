// The font library: its state, menu rows and configuration, start-up, installation of the
// links, proxies, loading by name, the font kit and the menu engine's string printer.
#include "text/font.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/message.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

char FontDirectory[FontPathSize] = "";
char DPSOutlineDirectory[FontPathSize] = "/usr/lib/DPS/outline/base";
char DPSAFMDirectory[FontPathSize] = "/usr/lib/DPS/AFM";
char FontDefaultNameGeneral[FontPathSize] = "Helvetica";
char FontMapping[FontMappingSize] = "Standard";
char FontExtension[FontExtensionSize] = "font";
char AfmExtension[FontExtensionSize] = "afm";
char FontFileName[FontPathSize] = "";
char AfmFileName[FontPathSize] = "Times-Roman";

int32_t FontInstallFlag = 0;
GFont* fontLastRead = nullptr;
char* fontLastNameRead = nullptr;

namespace {

// The browser hands over the full path of the chosen link; the library loads it by the
// name it has in the library, which LibraryMakePath left in Library_File.
// The page is drawn again after a load, so that its strips printed in the current outline
// font show the font chosen.
void fontChosen(char*) {
  const std::string name = Library_File;
  FontLoad(name.c_str());
  if (fontLastRead && GraphicsInitFlag) MenuDisplay();
}

void fontRemove(char* path) { LibraryRemoveAll(path); }

constexpr int16_t BusyCursor = 0, NormalCursor = 1, PreviousCursor = -3;
constexpr int32_t PolySmoothOff = 0, PolySmoothOn = 1;
constexpr int FirstLineSize = 256;

void copyText(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text);
}

// The names of the files the last scan listed, taken before anything else scans.
std::vector<std::string> listedFiles() {
  std::vector<std::string> names;
  for (LibraryEntry* e = LibraryFirstFile(); e; e = LibraryNextFile()) names.emplace_back(e->Name);
  return names;
}

std::string withoutExtension(const std::string& name, const char* extension) {
  const std::string suffix = std::string(".") + extension;
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    return name.substr(0, name.size() - suffix.size());
  return name;
}

std::string makePath(const char* directory, const char* extension, const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(directory, extension, name, path, sizeof path);
  return path;
}

// Removes the library's links of one extension in the current directory. Only symbolic
// links go: a regular file of the same extension is the user's, not an installed font.
void removeLinks(const char* extension, int message) {
  const std::string suffix = std::string(".") + extension;
  std::vector<std::string> links;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      struct stat st {};
      if (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) links.push_back(name);
    }
    closedir(d);
  }
  for (const std::string& name : links) {
    MessageDisplay(message, name.c_str());
    unlink(name.c_str());
  }
}

// The names of the folder's files whose first line carries the marker; raises when the
// folder cannot be scanned.
std::vector<std::string> markedFiles(const char* folder, const char* marker) {
  LibraryScanFiles(folder, "", "");
  std::vector<std::string> marked;
  for (const std::string& name : listedFiles()) {
    char line[FirstLineSize] = "";
    FILE* f = std::fopen(name.c_str(), "r");
    if (!f) continue;
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (read && std::strstr(line, marker)) marked.push_back(name);
  }
  return marked;
}

// Links each of the folder's files named into the library.
void linkFiles(const char* folder, const std::vector<std::string>& names, const char* extension, int message) {
  for (const std::string& name : names) {
    try {
      const std::string link = makePath(FontDirectory, extension, name.c_str());
      const std::string target = makePath(folder, "", name.c_str());
      MessageDisplay(message, name.c_str());
      if (symlink(target.c_str(), link.c_str()) != 0) continue;
    } catch (const ErrorUnwind& e) {
      if (e.fatal) throw;
    }
  }
}

// mtime of a file (its target for a link) in nanoseconds; -1 when it cannot be had.
long long modified(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return -1;
  return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

// A configured folder, "~" standing for the home.
bool isFolder(const char* directory) {
  const std::string d = directory[0] == '~' ? std::string(BaseDirectory) + (directory + 1) : directory;
  struct stat st {};
  return !d.empty() && stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void restoreCursor() {
  CursorChange(PreviousCursor);
  if (CursorCurrent == BusyCursor) CursorChange(NormalCursor);
}

struct SavedFontState {
  GFont* font = GFontCopyCur();
  int32_t style = GFontGetStyle();
  EncodingVector encoding = GFontGetCurrentCharEncoding();
  void restore() {
    GFontSetStyle(style);
    GFontSetCur(font);
    GFontFree(font);
    font = nullptr;
    GFontSetCurrentCharEncoding(encoding);
  }
};

// Paints one proxy into the depth planes, white with "Aa" in black when the font could be
// read, plain red when not, and saves it beside the font's link.
void drawProxy(GFont* font, float size, int dx, int dy, const std::string& proxyPath) {
  zdraw(TRUE);
  frontbuffer(FALSE);
  backbuffer(FALSE);
  RGBwritemask(0xFF, 0xFF, 0xFF);
  readsource(SRC_ZBUFFER);
  GraphicsFrameMask();
  cpack(font ? 0xFFFFFF : 0x0000FF);
  clear();
  if (font) {
    cpack(0x000000);
    pushmatrix();
    const float w = GFontStrWid(GFontGetCur(), "Aa");
    const float x = float(FrameBufferX + FrameWidth / (2 * dx)) - w / float(2 * dx);
    const float y = float(FrameBufferY + FrameHeight / dy) - size / 3.0f;
    translate(x, y, 0);
    GFontDrawStr("Aa");
    popmatrix();
  }
  lrectreadBuffer(IP_Buffer, 0, int16_t(GraphicsRead24 ? 24 : 32));
  if (!GraphicsRead24) IP_PixSizeChange_Buffer(IP_Buffer, IP_Buffer, 32, 24);
  wmpack(0xFFFFFFFF);
  readsource(SRC_AUTO);
  backbuffer(TRUE);
  zdraw(FALSE);
  if (Tiles) LibrarySaveProxyTile(proxyPath.c_str(), IP_Buffer);
  else LibrarySaveProxy(proxyPath.c_str(), IP_Buffer);
}

// Makes the name plain, the default for a name that could leave the library.
std::string libraryName(const char* name) {
  if (!name) name = "";
  if (FontNameIsPlain(name)) return name;
  MessageDisplay(FontMessageSubstitute, name, FontDefaultNameGeneral);
  return FontDefaultNameGeneral;
}

// Steps 2 to 5 of a load; 1 when the font was read.
int32_t loadFont(const char* requested, bool tell) {
  const std::string name = libraryName(requested);
  GFontFree(fontLastRead);
  fontLastRead = nullptr;
  std::free(fontLastNameRead);
  fontLastNameRead = nullptr;
  bool installed = false;
  try {
    if (FontNameIsPlain(name.c_str())) {
      LibraryMakePath(FontDirectory, FontExtension, name.c_str(), FontFileName, sizeof FontFileName);
      LibraryMakePath(FontDirectory, AfmExtension, name.c_str(), AfmFileName, sizeof AfmFileName);
      installed = modified(FontFileName) >= 0;
    }
  } catch (const ErrorUnwind& e) {
    if (e.fatal) throw;
  }
  if (tell) MessageDisplay(FontMessageLoad, Library_File);
  if (installed) fontLastRead = GFontFind(FontFileName, AfmFileName);
  if (!fontLastRead) {
    if (tell) MessageDisplay(FontMessageUnreadable, name.c_str());
    fontLastNameRead = strdup("");
    FontFileName[0] = '\0';
    return 0;
  }
  fontLastNameRead = strdup(GFontGetName(fontLastRead));
  copyText(FontFileName, sizeof FontFileName, Library_File);
  GFontSetCur(fontLastRead);
  return 1;
}

}  // namespace

LibraryDescriptor FontLibraryLoad = {{FontFileName, LibraryPathSize, 0, fontChosen}, FontDirectory, FontExtension};
LibraryDescriptor FontLibraryRemove = {{FontFileName, LibraryPathSize, 0, fontRemove}, FontDirectory, FontExtension};

// Entering the Fonts page opens the font library's browser, so that its tiles list the library's
// fonts rather than what another module's scan left in the shared list, and a pick on one goes
// to FontLoad. Without the library's folder the list is left empty.
void FontLibraryOpen() {
  LibraryOpen(&FontLibraryLoad);
  if (isFolder(FontDirectory)) {
    LibraryScanFiles(FontDirectory, FontExtension, "");
    return;
  }
  LibraryTotalFiles = LibraryTotalDirectories = 0;
  Page = 0;
  MaxDisplayedFiles = -1;
  LibraryRewind();
}

MenuFunctionRecord FontMenuFunctions[] = {
    {"FontLoad", MENU_STRING, 0x28e, &FontLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FontRemove", MENU_STRING, 0x28e, &FontLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"FontInstall", MENU_BUTTON, 0x29a, nullptr, FontInstall, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FontProxys", MENU_BUTTON, 0x29a, nullptr, FontProxys, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FontLibrary", MENU_BUTTON, 0x202, nullptr, FontLibraryOpen, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// ---- configuration ----

namespace {

void copyArgument(char* field, size_t size, const char* keyword) {
  if (EvalChar[1]) ConfigCopyArgument(field, size, EvalChar[1], keyword, "argument");
}

void FontPath() { copyArgument(FontDirectory, sizeof FontDirectory, "Font"); }
void FontDefaultGeneral() { copyArgument(FontDefaultNameGeneral, sizeof FontDefaultNameGeneral, "FontDefault"); }
void FontDPSOutlinePath() { copyArgument(DPSOutlineDirectory, sizeof DPSOutlineDirectory, "FontDPSBase"); }
void FontDPSAFMPath() { copyArgument(DPSAFMDirectory, sizeof DPSAFMDirectory, "FontDPSAFM"); }

void FontEncodingVector() {
  if (!EvalChar[1] || !ConfigCopyArgument(FontMapping, sizeof FontMapping, EvalChar[1], "FontMapping", "argument"))
    return;
  static const struct {
    const char* name;
    EncodingVector encoding;
  } encodings[] = {{"Standard", EncodingStandard}, {"IsoLatin1", EncodingISOLatin1}, {"Symbol", EncodingSymbol}};
  for (const auto& e : encodings)
    if (strcasecmp(FontMapping, e.name) == 0) GFontSetCurrentCharEncoding(e.encoding);
}

}  // namespace

// Each line may carry two arguments, as the other directory keywords do; the first is used.
const ConfigCommand FontConfigCommands[] = {
    {"Font", 2, 0, FontPath},
    {"FontDefault", 2, 0, FontDefaultGeneral},
    {"FontDPSBase", 2, 0, FontDPSOutlinePath},
    {"FontDPSAFM", 2, 0, FontDPSAFMPath},
    {"FontMapping", 2, 0, FontEncodingVector},
    {nullptr, 0, 0, nullptr},
};
int FontConfig(const char* line) { return ConfigParseCommands(line, FontConfigCommands); }

// ---- start-up ----

void FontInit() {
  CursorChange(BusyCursor);
  MessageDisplay(FontMessageStart);
  // Without the library's folder, or the system's font folders to fill it from, start-up
  // says so on the terminal and goes on with the fonts it has.
  try {
    if (!isFolder(FontDirectory)) {
      std::fprintf(stderr, "FONT : the font library %s is missing\n", FontDirectory);
    } else if (FontInstallFlag == 1 || LibraryScanFiles(FontDirectory, FontExtension, "") == 0) {
      if (isFolder(DPSOutlineDirectory) && isFolder(DPSAFMDirectory)) FontInstall();
      else std::fprintf(stderr, "FONT : the font folders %s and %s are missing\n", DPSOutlineDirectory, DPSAFMDirectory);
    }
  } catch (const ErrorUnwind& e) {
    if (e.fatal) throw;
  }
  MessageDisplay(FontMessageStart);
  GFontFree(recordFont);
  recordFont = nullptr;
  try {
    LibraryMakePath(FontDirectory, FontExtension, FontDefaultNameGeneral, FontFileName, sizeof FontFileName);
    LibraryMakePath(FontDirectory, AfmExtension, FontDefaultNameGeneral, AfmFileName, sizeof AfmFileName);
    if (modified(FontFileName) >= 0) recordFont = GFontFind(FontFileName, AfmFileName);
  } catch (const ErrorUnwind& e) {
    if (e.fatal) throw;
  }
  FontKitInstall();
  SetAltStrPrtFunc(GFontPrtStr);
  restoreCursor();
}

void FontUnInit() {}

namespace {
// The kit's slots take the manager's calls on the opaque instance the kit made.
template <void (*Draw)(const GFont*, int32_t)>
void glyphSlot(TxFontInstance font, int32_t code) {
  Draw(static_cast<const GFont*>(font), code);
}
template <void (*Draw)(const GFont*, float, float)>
void underlineSlot(TxFontInstance font, float left, float right) {
  Draw(static_cast<const GFont*>(font), left, right);
}
}  // namespace

void FontKitInstall() {
  TxFontKitSet(glyphSlot<GFontDraw>, glyphSlot<GFontRender>, glyphSlot<GFontDrawOut>, glyphSlot<GFontRenderOut>,
               underlineSlot<GFontDrawUnder>, underlineSlot<GFontDrawUnderOut>, FontKitChMetrics, FontKitInstance, FontKitUnInstance, FontKitValid);
  TxFontKitSetUnderEnding(setUnderOutEnding);
  TxFontKitSetName(FontKitName);
}

// ---- installation ----

void FontInstall() {
  LibraryScanFiles(FontDirectory, FontExtension, "");
  // Both system folders are read before any link goes. A folder that cannot be read refuses
  // the install with its scan's error: the library keeps its links, and the list and its
  // page are the library's again, as they were when the install began.
  const int16_t page = Page, shown = MaxDisplayedFiles;
  std::vector<std::string> outlines, metrics;
  try {
    outlines = markedFiles(DPSOutlineDirectory, "%!PS-AdobeFont-1");
    metrics = markedFiles(DPSAFMDirectory, "StartFontMetrics");
  } catch (const ErrorUnwind& e) {
    if (!e.fatal) {
      LibraryScanFiles(FontDirectory, FontExtension, "");
      Page = page;
      MaxDisplayedFiles = shown;
    }
    throw;
  }
  LibraryScanFiles(FontDirectory, FontExtension, "");
  removeLinks(FontExtension, FontMessageRemoveFont);
  removeLinks(AfmExtension, FontMessageRemoveAfm);
  linkFiles(DPSOutlineDirectory, outlines, FontExtension, FontMessageLinkFont);
  linkFiles(DPSAFMDirectory, metrics, AfmExtension, FontMessageLinkAfm);
  // The links were made from scans of the system's folders: the list is the library's again,
  // so that the Fonts page shows and picks the fonts installed.
  LibraryScanFiles(FontDirectory, FontExtension, "");
}

// ---- proxies ----

void FontProxys() {
  const float size = float(FrameBufferHeight) * 0.9f;
  ReelReDraw = 1;
  LibraryScanFiles(FontDirectory, FontExtension, "");
  const std::vector<std::string> names = listedFiles();
  // The press that picked the row is no interruption: only a new one stops the run.
  if (PointerReadPressure()) PointerWaitOff();
  SavedFontState saved;
  CursorChange(BusyCursor);
  const int dx = Tiles ? 4 : 1, dy = Tiles ? 4 : 2;
  bool interrupted = false;
  for (const std::string& name : names) {
    GFont* font = nullptr;
    try {
      const std::string proxyPath = makePath(FontDirectory, "", name.c_str());
      const std::string stem = withoutExtension(name, FontExtension);
      LibraryMakePath(FontDirectory, FontExtension, stem.c_str(), FontFileName, sizeof FontFileName);
      LibraryMakePath(FontDirectory, AfmExtension, stem.c_str(), AfmFileName, sizeof AfmFileName);
      const long long proxyTime = modified((proxyPath + ProxyFileExtension).c_str());
      if (proxyTime >= 0 && modified(FontFileName) < proxyTime) continue;
      MessageDisplay(FontMessageProxy, name.c_str());
      // A font that fails to read, however it fails, gets the red proxy.
      try {
        font = GFontFind(FontFileName, AfmFileName);
      } catch (const ErrorUnwind& e) {
        if (e.fatal) throw;
        font = nullptr;
      }
      if (font) {
        GFontSetSize(font, size, 0);
        GFontSetCur(font);
        GFontSetStyle(0);
      }
      drawProxy(font, size, dx, dy, proxyPath);
    } catch (const ErrorUnwind& e) {
      if (e.fatal) {
        GFontFree(font);
        saved.restore();
        throw;
      }
    }
    const bool done = font != nullptr;
    GFontFree(font);
    if (done && PointerRead()) {
      interrupted = true;
      break;
    }
  }
  // The style, current font and encoding come back on every way out, the interruption too.
  saved.restore();
  restoreCursor();
  if (interrupted) Error(4);
}

// ---- loading ----

int32_t FontNameIsPlain(const char* name) {
  if (!name || !*name || std::strstr(name, "..")) return 0;
  if (std::strlen(name) >= size_t(LibraryPathSize) - FontExtensionSize - 2) return 0;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return 0;
  }
  return 1;
}

void FontLoad(const char* name) {
  const std::string requested = name ? name : "";
  CursorChange(BusyCursor);
  loadFont(requested.c_str(), true);
  restoreCursor();
}

void FontLoadSilent(const char* name) {
  const std::string requested = name ? name : "";
  loadFont(requested.c_str(), false);
}

// ---- the font kit ----

int32_t FontKitChMetrics(TxFontInstance instance, int32_t code, int32_t next, float box[4]) {
  const GFont* font = static_cast<const GFont*>(instance);
  GFontMetrics metrics{};
  if (!font || !GFontGetMetrics(font, &metrics)) return 0;
  box[0] = 0;
  box[1] = GFontKernPair(font, code, next);
  box[2] = metrics.descender;
  box[3] = metrics.capHeight;
  return 1;
}

// A document's font name reaches the store only as a plain name, never as a path.
TxFontInstance FontKitInstance(const char* name, float size, float slant) {
  if (!FontNameIsPlain(name)) return nullptr;
  GFont* font = GFontFind(name, nullptr);
  return font ? GFontSetSize(font, size, slant) : nullptr;
}

const char* FontKitName(TxFontInstance font) {
  return font ? GFontGetName(static_cast<const GFont*>(font)) : nullptr;
}

void FontKitUnInstance(TxFontInstance font) { GFontFree(static_cast<GFont*>(font)); }
int32_t FontKitValid(TxFontInstance) { return 1; }

// ---- the menu engine's string printer ----

void GFontPrtStr(int32_t x, int32_t y, const char* text, int32_t useOffset) {
  GFont* font = GFontGetCur();
  if (!font || !text) return;
  pushmatrix();
  translate(float(x - 4), float(y), 0);
  if (useOffset) GFontSetEncodingOffset(asciiOffset);
  GFontSetSize(font, 20, 0);
  blendfunction(BF_SA, BF_MSA);
  subpixel(TRUE);
  polysmooth(PolySmoothOn);
  cpack(0xFF000000);
  GFontDrawStr(text);
  cpack(0x7F000000);
  GFontAddStyle(GFontOutline);
  GFontDrawStr(text);
  GFontRemoveStyle(GFontOutline);
  blendfunction(BF_ONE, BF_ZERO);
  subpixel(FALSE);
  polysmooth(PolySmoothOff);
  GFontSetEncodingOffset(0);
  popmatrix();
}
