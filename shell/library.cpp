#include "shell/library.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

LibraryDescriptor* Library = nullptr;
LibraryEntry FileNames[LibraryFilesMax];
int16_t LibraryTotalFiles = 0, LibraryTotalDirectories = 0, LibraryFileNumber = 0;
int16_t Page = 0;
int16_t MaxDisplayedFiles = -1;
int32_t LibraryDisplayMode = 0;
int32_t LibraryActive = 0;
char CurrentDirectory[LibraryPathSize];
char PreviousDirectory[LibraryPathSize];
char LibraryFilter[LibraryPathSize];
TextFieldRecord LibraryFilterString = {LibraryFilter, LibraryPathSize, 0, LibraryFilterEdit};
int32_t LibraryFilterActive = 0;
char CurrentLibraryFilter[LibraryPathSize];
char ScanDirPath[LibraryPathSize];
char ScanDirExtension[LibraryExtensionSize + 1];
int16_t ExtensionLength = 0;
int32_t LibraryCurrentFile = -1, LibraryCurrentDirectory = -1;
char Library_Temp[LibraryPathSize];

int16_t LibraryProxyWidth = 208, LibraryProxyHeight = 0, LibraryProxyDepth = 3;
const char ProxyFileExtension[] = ".p";

constexpr int32_t AltBit = 4;

MenuFunctionRecord LibraryMenuFunctions[] = {
    {"TimeCode", MENU_BUTTON, 0x200, nullptr, nullptr, nullptr, 0, DisplayTimeCode,
     PickFileTitle, nullptr},
    {"Duration", MENU_BUTTON, 0x200, nullptr, nullptr, nullptr, 0, DisplayDuration,
     PickFileTitle, nullptr},
    {"Created", MENU_BUTTON, 0x200, nullptr, nullptr, nullptr, 0, DisplayCreated, PickFileTitle,
     nullptr},
    {"Browse", MENU_INT, 0x213, &LibraryDisplayMode, InitBrowseTitle, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Titles", MENU_INT, 0x213, &LibraryDisplayMode, InitBrowseTitle, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"FirstPage", MENU_BUTTON, 0x21a, nullptr, LibraryPage, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"LastPage", MENU_BUTTON, 0x21a, nullptr, LibraryPage, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"UpPage", MENU_BUTTON, 0x21a, nullptr, LibraryPage, nullptr, 2, nullptr, MenuPickRect,
     nullptr},
    {"DownPage", MENU_BUTTON, 0x21a, nullptr, LibraryPage, nullptr, 3, nullptr, MenuPickRect,
     nullptr},
    {"FileTitle", MENU_BUTTON, 0x208, nullptr, LibraryFileSelect, nullptr, 0, DisplayFileTitle,
     PickFileTitle, nullptr},
    {"DirTitle", MENU_BUTTON, 0x208, nullptr, LibraryFileSelect, nullptr, 1, DisplayFileTitle,
     PickFileTitle, nullptr},
    {"FileBrowse", MENU_BUTTON, 0x200, nullptr, LibraryBrowseSelect, nullptr, 0,
     DisplayFileBrowse, PickFileBrowse, nullptr},
    {"CurrentDirectory", MENU_TEXT, 0x2, CurrentDirectory, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LibraryFilter", MENU_STRING, 0x606, &LibraryFilterString, KeyboardSave, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"LibraryFilterActive", MENU_TOGGLE, 0x213, &LibraryFilterActive, LibraryFilterActivate,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

std::string expandHome(const char* directory) {
  std::string d = directory ? directory : "";
  if (!d.empty() && d[0] == '~') d = std::string(BaseDirectory) + d.substr(1);
  return d;
}

void copyText(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool endsWith(const char* name, const char* tail) {
  const size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && std::memcmp(name + n - t, tail, t) == 0;
}

// The shown name of a plain file: its name less the scanned extension.
std::string shownName(const LibraryEntry& e) {
  std::string name = e.Name;
  if (ExtensionLength > 0 && endsWith(e.Name, ScanDirExtension))
    name.resize(name.size() - size_t(ExtensionLength));
  return name;
}

bool addEntry(const char* name, bool directory) {
  if (LibraryTotalFiles >= LibraryFilesMax) return false;
  LibraryEntry& e = FileNames[LibraryTotalFiles++];
  std::memset(&e, 0, sizeof e);
  std::snprintf(e.Name, sizeof e.Name, "%s%s", name, directory ? "/" : "");
  e.Directory = directory;
  if (directory) LibraryTotalDirectories++;
  return true;
}

// A browser whose own folder is refused is sent to the root with only "../" listed, as a
// fresh scan starts: the names of the last scan came from another folder, and a pick would
// join them with the root.
void refuseOwnFolder() {
  std::strcpy(Library->Directory, "/");
  LibraryTotalFiles = LibraryTotalDirectories = 0;
  LibraryRewind();
  addEntry("..", true);
  Page = 0;
  MaxDisplayedFiles = -1;
}

void rescan() {
  if (Library) LibraryScanFiles(Library->Directory, Library->Extension, LibraryFilter);
}

// What the browser's items show: the folder and extension scanned, the entries and the page.
struct Listing {
  std::string folder, extension;
  std::vector<std::string> names;
  int16_t page = 0;
  bool operator==(const Listing&) const = default;
};

Listing listing() {
  Listing shown{ScanDirPath, ScanDirExtension, {}, Page};
  for (int i = 0; i < LibraryTotalFiles; ++i) shown.names.emplace_back(FileNames[i].Name);
  return shown;
}

// The index of `item` among the items of the same row in its menu: the list position the
// browser's rows show an entry at.
int itemIndex(const MenuItemRecord* item) {
  if (!item) return 0;
  const int n = int(item - MenuItems);
  if (n < 0 || n >= MenuItemsMax) return 0;
  int first = 0;
  for (int m = 1; m < FlexMenuListCount && m < MenuListMax; ++m)
    if (MenuList[m].First <= n && MenuList[m].First >= first) first = MenuList[m].First;
  int index = 0;
  for (int k = first; k < n; ++k)
    if (MenuItems[k].Function == item->Function) index++;
  return index;
}

// The entry a list item shows; counts the items of a page on the way.
int shownEntry(const MenuItemRecord* item) {
  const int index = itemIndex(item);
  if (index + 1 > MaxDisplayedFiles) MaxDisplayedFiles = int16_t(index + 1);
  LibraryActive = 1;
  return index + Page * MaxDisplayedFiles;
}

int pickedEntry() {
  int entry = itemIndex(PickItem) + Page * std::max<int>(MaxDisplayedFiles, 0);
  if (LibraryDisplayMode == 0) entry += LibraryTotalDirectories;
  return entry;
}

// Draws the item's title made from `text`, whole however long a name is (a row cut from the
// left keeps its end), and returns the title as formatted.
std::string drawTitle(const std::string& text) {
  std::string out = MenuFormatTitleTextWhole(MenuItem, text.c_str());
  MenuDrawItemTitle(out.c_str());
  return out;
}

// Runs the open descriptor's callback on a chosen file, and lets the user type another
// name when the callback's overwrite confirmation was refused.
void choose(int entry) {
  if (!Library || entry < LibraryTotalDirectories || entry >= LibraryTotalFiles) return;
  TextFieldRecord& f = Library->Field;
  LibraryMakePath(Library->Directory, Library->Extension, FileNames[entry].Name, f.Text,
                  size_t(f.Length > 0 ? f.Length : LibraryPathSize));
  const Listing before = listing();
  if (f.Change) f.Change(f.Text);
  // A callback that changed the list (a removal rescans) has the page drawn again: the items
  // show what a pick on them chooses.
  if (listing() != before) MenuDispatch.redisplay();
  if (LibraryOverwriteConfirmAborted) {
    LibraryOverwriteConfirmAborted = 0;
    MenuConditionalFlag = 0;
    copyText(Library_Temp, sizeof Library_Temp, Library_File);
    KeyboardString = Library_Temp;
    KeyboardPointer = int16_t(std::strlen(Library_Temp));
    MenuUpdate(Library, 1);
    if (KeyboardItem) MenuUpdateItem(KeyboardItem, 1);
  }
}

void highlight(int32_t state) {
  if (!PickItem) return;
  PickItem->Status = state;
  MenuUpdateItem(PickItem, 1);
}

}  // namespace

void LibraryInit() {
  LibraryProxyHeight =
      FrameWidth > 0 ? int16_t(double(LibraryProxyWidth) * FrameHeight / FrameWidth) : 0;
  const double library = double(LibraryProxyWidth) * LibraryProxyHeight * LibraryProxyDepth;
  const double store = double(std::max<int>(ProxyWidth, 720)) * std::max<int>(ProxyHeight, 288) *
                       std::max<int>(ProxyDepth, 4) *
                       std::max(double(GraphicsPixelAspectRatio), 1.0);
  // At least one stored proxy of the frame store fits as well. A size past the int32 range
  // (a narrow, tall partition of a wide aspect) is held to it; its allocation then fails.
  ProxyBufferSize = int32_t(std::min(std::max({library, store, double(ProxyByteSizeIO)}), double(INT32_MAX)));
}

void LibraryUnInit() {}

void LibraryOpen(LibraryDescriptor* descriptor) {
  // The page and the items a page counted belong to the browser that was open: another
  // browser of the same folder may show another number of items, so it starts on its first
  // page and counts its own. The same browser opened again stays on its page.
  if (descriptor != Library) {
    Page = 0;
    MaxDisplayedFiles = -1;
  }
  Library = descriptor;
}

void LibraryFileInit() {
  if (!PickFunction || !PickFunction->Data) return;
  const Listing before = listing();
  LibraryOpen(static_cast<LibraryDescriptor*>(PickFunction->Data));
  rescan();
  // The list shown may have been another browser's page, another scan or the folder before it
  // changed: the page is drawn again over the new list, unless the pick redraws the menus.
  const bool redrawn = (PickFunction->Attributes & ATTR_REDISPLAY) ||
                       (PickItem && (PickItem->Bits & (ITEM_PUSH | ITEM_POP)));
  if (!redrawn && listing() != before) MenuDispatch.redisplay();
}

int32_t CheckFileExists(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  if (errno == ENOENT) return 0;
  ErrorUnix("%s", path);
}

int32_t LibraryCheckOverwrite(const char* path) {
  if (KeyboardCheckStatus() & AltBit) return 1;
  if (!CheckFileExists(path)) return 1;
  MessageDisplay(621, Library_File);
  if (MenuCheckConfirm(nullptr)) return 1;
  LibraryOverwriteConfirmAborted = 1;
  return 0;
}

int32_t LibraryCheckRemove(const char* path) {
  if (KeyboardCheckStatus() & AltBit) return 1;
  if (!CheckFileExists(path)) return 1;
  MessageDisplay(622, Library_File);
  if (!MenuCheckConfirmOnly(nullptr)) Error(10);
  return 1;
}

int32_t LibraryCopyFile(const char* source, const char* destination) {
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  LibraryReplacement copy(destination);
  const int out = copy.fd();
  if (out < 0) {
    const int e = errno;
    close(in);
    return e;
  }
  // A failed read or write is reported as well: a short copy is not a copy.
  int32_t result = 0;
  char block[65536];
  for (;;) {
    const ssize_t n = read(in, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, block + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        result = errno;
        break;
      }
      done += w;
    }
    if (result) break;
  }
  close(in);
  if (!result && !copy.commit()) result = errno;
  return result;
}

void LibraryRemoveFile(const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(Library ? Library->Directory : ".", Library ? Library->Extension : "", name,
                  path);
  LibraryCheckRemove(path);
  if (LibraryRemove(path) != 0) ErrorUnix("%s", path);
  rescan();
}

void LibraryRemoveAll(const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(Library ? Library->Directory : ".", Library ? Library->Extension : "", name,
                  path);
  LibraryCheckRemove(path);
  if (LibraryRemove(path) != 0) ErrorUnix("%s", path);
  LibraryRemove((std::string(path) + ProxyFileExtension).c_str());
  rescan();
}

void LibrarySetPermissions(const char* path) {
  // On the open descriptor of the named file itself, never through a symbolic link.
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ErrorUnix("%s", path);
  // A device or pipe named as the file is left as it is: never given to the user or opened up.
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  if (fchown(fd, uid_t(RealUserID), gid_t(RealGroupID)) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", path);
  }
  if (fchmod(fd, LibraryPermissions) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    ErrorUnix("%s", path);
  }
  close(fd);
}

int16_t LibraryScanFiles(const char* directory, const char* extension, const char* filter) {
  const std::string dir = expandHome(directory);
  // Only a browser whose own folder is refused or has gone is sent to the root; a module's
  // scan of another folder leaves the open browser's directory alone.
  const bool ownFolder = Library && Library->Directory && directory == Library->Directory;
  // A folder whose path does not fit the scan's path buffers is refused before it is
  // entered: cut short, the recorded folder would name another one.
  if (dir.size() >= LibraryPathSize) {
    if (ownFolder) refuseOwnFolder();
    Error(371, dir.c_str());
  }
  if (chdir(dir.c_str()) != 0) {
    const int e = errno;
    if (ownFolder) refuseOwnFolder();
    errno = e;
    ErrorUnix("%s", dir.c_str());
  }
  copyText(ScanDirPath, sizeof ScanDirPath, dir);
  if (dir != PreviousDirectory) {
    copyText(PreviousDirectory, sizeof PreviousDirectory, dir);
    Page = 0;
    MaxDisplayedFiles = -1;
  }
  copyText(CurrentDirectory, sizeof CurrentDirectory, dir);
  const std::string ext = extension && *extension ? std::string(".") + extension : "";
  copyText(ScanDirExtension, sizeof ScanDirExtension, ext);
  ExtensionLength = int16_t(std::strlen(ScanDirExtension));
  copyText(CurrentLibraryFilter, sizeof CurrentLibraryFilter,
           LibraryFilterActive && filter ? filter : "");
  LibraryTotalFiles = LibraryTotalDirectories = 0;
  LibraryRewind();

  DIR* d = opendir(".");
  if (!d) {
    // A folder that is entered but cannot be read is refused as one that cannot be entered:
    // the browser is sent to the root and "../" is left, so it is never kept on a folder
    // that lists nothing, reopened on it again and again.
    const int e = errno;
    if (ownFolder) refuseOwnFolder();
    else addEntry("..", true);
    errno = e;
    ErrorUnix("%s", dir.c_str());
  }
  const int dfd = dirfd(d);
  errno = 0;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    // Each name is looked at inside the scanned directory.
    struct stat st {};
    if (fstatat(dfd, name, &st, 0) != 0) {
      errno = 0;
      continue;
    }
    bool added = true;
    if (S_ISDIR(st.st_mode)) {
      if (std::strcmp(name, ".") != 0) added = addEntry(name, true);
    } else if (!S_ISREG(st.st_mode)) {
      // A pipe, socket or device is never offered: the loader's open of a pipe would wait
      // for a writer that never comes.
      errno = 0;
      continue;
    } else {
      const size_t n = std::strlen(name);
      if (n <= size_t(ExtensionLength) || (ExtensionLength && !endsWith(name, ScanDirExtension))) {
        errno = 0;
        continue;
      }
      if (CurrentLibraryFilter[0]) {
        const std::string stem(name, n - size_t(ExtensionLength));
        if (stem.find(CurrentLibraryFilter) == std::string::npos) {
          errno = 0;
          continue;
        }
      }
      added = addEntry(name, false);
    }
    if (!added) break;
    errno = 0;
  }
  const int readError = errno;
  closedir(d);
  if (readError) {
    errno = readError;
    ErrorUnix("%s", dir.c_str());
  }
  std::sort(FileNames, FileNames + LibraryTotalFiles,
            [](const LibraryEntry& a, const LibraryEntry& b) {
              if (a.Directory != b.Directory) return a.Directory > b.Directory;
              return std::strcmp(a.Name, b.Name) < 0;
            });
  if (LibraryTotalFiles == 0) addEntry("..", true);
  return int16_t(LibraryTotalFiles - LibraryTotalDirectories);
}

void LibraryRewind() { LibraryCurrentFile = LibraryCurrentDirectory = -1; }

LibraryEntry* LibraryFirstDirectory() {
  LibraryCurrentDirectory = -1;
  return LibraryNextDirectory();
}

LibraryEntry* LibraryNextDirectory() {
  if (LibraryCurrentDirectory + 1 >= LibraryTotalDirectories) return nullptr;
  return &FileNames[++LibraryCurrentDirectory];
}

LibraryEntry* LibraryFirstFile() {
  LibraryCurrentFile = LibraryTotalDirectories - 1;
  return LibraryNextFile();
}

LibraryEntry* LibraryNextFile() {
  if (LibraryCurrentFile < LibraryTotalDirectories - 1) LibraryCurrentFile = LibraryTotalDirectories - 1;
  if (LibraryCurrentFile + 1 >= LibraryTotalFiles) return nullptr;
  return &FileNames[++LibraryCurrentFile];
}

LibraryEntry* LibraryNextEntry() { return LibraryNextFile(); }

void LibraryFileSelect() {
  if (!Library) return;
  const int entry = pickedEntry();
  if (LibraryDisplayMode == 1 && entry < LibraryTotalDirectories) {
    std::string name = FileNames[entry].Name;
    if (!name.empty() && name.back() == '/') name.pop_back();
    const std::string path = expandHome(Library->Directory) + "/" + name;
    if (chdir(path.c_str()) != 0) ErrorUnix("%s", path.c_str());
    char cwd[LibraryPathSize];
    if (!getcwd(cwd, sizeof cwd)) ErrorUnix("%s", path.c_str());
    copyText(Library->Directory, LibraryPathSize, cwd);
    rescan();
    MenuDisplay();
  } else {
    choose(entry);
  }
  highlight(0);
}

void LibraryBrowseSelect() {
  if (!Library) return;
  highlight(1);
  choose(pickedEntry());
  highlight(0);
}

void LibraryPage() {
  if (!PickFunction) return;
  // Until the drawer has counted the items of a page there is nothing to page by.
  const int last = MaxDisplayedFiles > 0 ? (LibraryTotalFiles - 1) / MaxDisplayedFiles : 0;
  switch (PickFunction->Value) {
    case 0: Page = 0; break;
    case 1: Page = int16_t(last); break;
    case 2:
      if (Page > 0) Page--;
      break;
    case 3:
      if (Page < last) Page++;
      break;
    default: break;
  }
}

void InitBrowseTitle() {
  MaxDisplayedFiles = -1;
  Page = 0;
}

void LibraryFilterActivate() {
  rescan();
  MenuDisplay();
}

void LibraryFilterEdit(char*) { rescan(); }

void DisplayFileTitle() {
  if (!MenuItem || !MenuFunction) return;
  const int entry = shownEntry(MenuItem);
  LibraryFileNumber = int16_t(entry);
  std::string text;
  if (entry < LibraryTotalFiles) {
    const LibraryEntry& e = FileNames[entry];
    if (MenuFunction->Value == 0 && !e.Directory) text = shownName(e);
    if (MenuFunction->Value == 1 && e.Directory) text = e.Name;
  }
  drawTitle(text);
}

namespace {

// The file entry of a files-only list item, or -1.
int shownFile() {
  const int entry = shownEntry(MenuItem) + LibraryTotalDirectories;
  LibraryFileNumber = int16_t(entry);
  return entry < LibraryTotalFiles && !FileNames[entry].Directory ? entry : -1;
}

void drawFileField(const char* defaultFormat, const char* text) {
  char out[MenuTitleSize];
  if (MenuCurrentTitle(MenuItem)[0]) MenuFormatTitleText(out, sizeof out, MenuItem, text);
  else std::snprintf(out, sizeof out, defaultFormat, text);
  MenuDrawItemTitle(out);
}

}  // namespace

void DisplayTimeCode() {
  if (!MenuItem) return;
  const int entry = shownFile();
  char text[32] = "";
  if (entry >= 0) {
    const uint8_t* t = FileNames[entry].TimeCode;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", t[0], t[1], t[2], t[3]);
  }
  drawFileField("%s", text);
}

void DisplayDuration() {
  if (!MenuItem) return;
  const int entry = shownFile();
  char text[32] = "";
  if (entry >= 0) std::snprintf(text, sizeof text, "%5d", FileNames[entry].Duration);
  drawFileField("%s", text);
}

void DisplayCreated() {
  if (!MenuItem) return;
  const int entry = shownFile();
  char text[64] = "";
  if (entry >= 0) {
    struct tm tm {};
    const time_t t = FileNames[entry].Created;
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%H:%M %a %d %b %y", &tm);
  }
  char out[MenuTitleSize];
  std::snprintf(out, sizeof out, "%s", text);
  MenuDrawItemTitle(out);
}

void DisplayFileBrowse() {
  if (!MenuItem) return;
  const int entry = shownFile();
  if (entry < 0) {
    drawTitle("");
    return;
  }
  const std::string title = drawTitle(shownName(FileNames[entry]));
  int16_t w = 0, h = 0, depth = 0;
  if (!LibraryLoadProxy(FileNames[entry].Name, &w, &h, &depth)) return;
  // The picture fills the canvas width as a picture of at most 180 x 121 would, unless it is
  // wider or taller than that: then it is drawn as large as the canvas holds, so that it never
  // covers the items beside it.
  const int canvasW = ButtonCanvasRight - ButtonCanvasLeft + 1, canvasH = ButtonCanvasTop - ButtonCanvasBottom + 1;
  float zoom = std::min({float(canvasW) / float(std::min<int>(LibraryProxyWidth, 180)),
                         float(canvasW) / float(std::max<int>(w, 1)), float(canvasH) / float(std::max<int>(h, 1))});
  // Nor does it cover the name: it hangs from the canvas top, above the name's letters, or in a
  // row too low for that, at the canvas's right end beside the name; when neither holds it, it
  // shrinks to the rows above the name.
  const auto shown = [](int n, float z) { return int(std::ceil(double(n) * double(z) - 1e-4)); };
  int nameTop = MenuItem->ScreenY + MenuItem->TitleY, nameRight = MenuItem->ScreenX + MenuItem->TitleX;
  if (MenuCurrentFont && !title.empty()) {
    fmfontinfo info{};
    if (fmgetfontinfo(MenuCurrentFont, &info) == 0) nameTop += info.height - info.yorig;
    nameRight += fmgetstrwidth(MenuCurrentFont, title.c_str());
  }
  const int above = ButtonCanvasTop - std::max<int>(nameTop, ButtonCanvasBottom) + 1;
  int x0 = ButtonCanvasLeft;
  if (shown(h, zoom) > above) {
    if (shown(w, zoom) <= ButtonCanvasRight - nameRight) x0 = ButtonCanvasRight + 1 - shown(w, zoom);
    else zoom = std::min(zoom, float(above) / float(std::max<int>(h, 1)));
  }
  if (zoom > 0) {
    const int y0 = ButtonCanvasTop + 1 - shown(h, zoom);
    wmpack(0x00ffffffu);
    pixmode(PM_SIZE, depth * 8);
    rectzoom(zoom, zoom);
    lrectwrite(Screencoord(x0), Screencoord(y0), Screencoord(x0 + w - 1), Screencoord(y0 + h - 1),
               static_cast<const uint32_t*>(IP_Buffer));
    rectzoom(1, 1);
    pixmode(PM_SIZE, 32);
    wmpack(0xffffffffu);
  }
  cpack(MenuColors[4].Display);
  recti(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
}

void PickFileTitle() {
  if (!PickItem || !PickFunction) return;
  int entry = itemIndex(PickItem) + Page * std::max<int>(MaxDisplayedFiles, 0);
  const bool files = PickFunction->Value == 0;
  if (PickFunction->Display != DisplayFileTitle) entry += LibraryTotalDirectories;
  if (entry >= LibraryTotalFiles || bool(FileNames[entry].Directory) == files) return;
  MenuPickRect();
}

void PickFileBrowse() {
  if (!PickItem) return;
  const int entry =
      itemIndex(PickItem) + Page * std::max<int>(MaxDisplayedFiles, 0) + LibraryTotalDirectories;
  if (entry >= LibraryTotalFiles || FileNames[entry].Directory) return;
  MenuPickRect();
}
