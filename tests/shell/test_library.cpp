// The file library: directory scans of small fixture folders, paging, confirmations with
// Alt, copy, removal and permissions, and the proxy pictures (golden header, the 3 x 3 mean
// against ImageMagick, refusal of damaged headers).
#include "shell/library.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "platform/bytes/bigendian.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "tests/shell/screen_window.h"
#include "tests/support/file_environment.h"

extern char** environ;

namespace {

class Texts : public ::testing::Environment {
 public:
  void SetUp() override {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    RealUserID = int32_t(getuid());
    RealGroupID = int32_t(getgid());
  }
};
const auto* const Env = ZELKO_FILE_ENVIRONMENT(new Texts);

std::string makeDir(const std::string& name) {
  const std::string d = std::string(ZELKO_TEST_TMP) + "/" + name;
  mkdir(d.c_str(), 0755);
  return d;
}

void touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

std::vector<std::string> listed() {
  std::vector<std::string> names;
  for (int i = 0; i < LibraryTotalFiles; ++i) names.push_back(FileNames[i].Name);
  return names;
}

int errorOf(void (*fn)()) {
  try {
    fn();
  } catch (const ErrorUnwind& e) {
    return e.number;
  }
  return 0;
}

TEST(LibraryScan, DirectoriesFirstThenMatchingFilesSorted) {
  const std::string d = makeDir("scan");
  makeDir("scan/zdir");
  makeDir("scan/adir");
  for (const char* f : {"b.key", "a.key", "B.key", "notes.txt", ".key", "key", "c.key.old", "ab.key"})
    touch(d + "/" + f);
  unlink((d + "/dangling.key").c_str());  // left by an earlier run of the same process
  ASSERT_EQ(symlink("nowhere", (d + "/dangling.key").c_str()), 0);
  struct Case {
    const char *what, *extension, *filter;
    int32_t filterActive;
    std::vector<std::string> want;
    int files;
  } cases[] = {
      {"extension", "key", "", 0, {"../", "adir/", "zdir/", "B.key", "a.key", "ab.key", "b.key"}, 4},
      {"filter on the name less its extension", "key", "b", 1,
       {"../", "adir/", "zdir/", "ab.key", "b.key"}, 2},
      {"filter off", "key", "b", 0, {"../", "adir/", "zdir/", "B.key", "a.key", "ab.key", "b.key"}, 4},
      {"any file", "", "", 0,
       {"../", "adir/", "zdir/", ".key", "B.key", "a.key", "ab.key", "b.key", "c.key.old", "key",
        "notes.txt"},
       8},
  };
  for (const auto& c : cases) {
    LibraryFilterActive = c.filterActive;
    EXPECT_EQ(LibraryScanFiles(d.c_str(), c.extension, c.filter), c.files) << c.what;
    EXPECT_EQ(listed(), c.want) << c.what;
    EXPECT_EQ(LibraryTotalDirectories, 3) << c.what;
  }
  LibraryFilterActive = 0;

  // Iteration: directories, then files, null after the last.
  LibraryScanFiles(d.c_str(), "key", "");
  LibraryRewind();
  EXPECT_STREQ(LibraryFirstDirectory()->Name, "../");
  EXPECT_STREQ(LibraryNextDirectory()->Name, "adir/");
  EXPECT_STREQ(LibraryNextDirectory()->Name, "zdir/");
  EXPECT_EQ(LibraryNextDirectory(), nullptr);
  EXPECT_STREQ(LibraryFirstFile()->Name, "B.key");
  EXPECT_STREQ(LibraryNextEntry()->Name, "a.key");
  LibraryNextFile();
  LibraryNextFile();
  EXPECT_EQ(LibraryNextFile(), nullptr);
  // The scan leaves the process in the scanned directory.
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), d);
}

// Only folders and regular files are offered: picking a pipe, a socket or a device would hang
// or misread the loader that opens it. A link is judged by what it names.
TEST(LibraryScan, OnlyFoldersAndRegularFilesAreOffered) {
  const std::string d = makeDir("kinds");
  for (const auto& e : std::filesystem::directory_iterator(d)) std::filesystem::remove_all(e.path());
  touch(d + "/a.key");
  makeDir("kinds/d.key");
  const struct {
    const char* name;
    bool made;
  } entries[] = {
      {"fifo.key", mkfifo((d + "/fifo.key").c_str(), 0600) == 0},
      {"link.key", symlink("a.key", (d + "/link.key").c_str()) == 0},
      {"null.key", symlink("/dev/null", (d + "/null.key").c_str()) == 0},
      {"dangling.key", symlink("nowhere", (d + "/dangling.key").c_str()) == 0},
      {"loop.key", symlink("loop.key", (d + "/loop.key").c_str()) == 0},
      {"dirlink.key", symlink("d.key", (d + "/dirlink.key").c_str()) == 0},
  };
  for (const auto& e : entries) ASSERT_TRUE(e.made) << e.name;
  // A socket by its name relative to the folder, which keeps the address short.
  ASSERT_EQ(chdir(d.c_str()), 0);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "sock.key");
  ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(s);

  for (const char* extension : {"key", ""}) {
    SCOPED_TRACE(extension);
    EXPECT_EQ(LibraryScanFiles(d.c_str(), extension, ""), 2);
    EXPECT_EQ(listed(), (std::vector<std::string>{"../", "d.key/", "dirlink.key/", "a.key", "link.key"}));
    EXPECT_EQ(LibraryTotalDirectories, 3);
  }
}

TEST(LibraryScan, AnEmptyDirectoryListsOnlyUp) {
  const std::string d = makeDir("empty");
  EXPECT_EQ(LibraryScanFiles(d.c_str(), "key", ""), 0);
  EXPECT_EQ(LibraryTotalFiles, 1);
  EXPECT_EQ(LibraryTotalDirectories, 1);
  EXPECT_EQ(listed(), std::vector<std::string>{"../"});
}

TEST(LibraryScan, FifteenHundredNamesListTheFirstThousandSorted) {
  const std::string d = makeDir("many");
  for (int i = 0; i < 1500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%04d.key", (i * 7919) % 1500);
    touch(d + name);
  }
  // What the system returns, in its order: ".." first among the kept names.
  std::vector<std::string> order;
  DIR* dir = opendir(d.c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* e = readdir(dir)) {
    const std::string n = e->d_name;
    if (n == ".") continue;
    order.push_back(n == ".." ? "../" : n);
  }
  closedir(dir);
  order.resize(1000);
  std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
    return std::pair(a != "../", a) < std::pair(b != "../", b);
  });

  LibraryScanFiles(d.c_str(), "key", "");
  EXPECT_EQ(LibraryTotalFiles, 1000);
  EXPECT_EQ(listed(), order);
}

// The browser's folder goes away while its list is shown: the rescan is refused, the browser
// is sent to the root with only "../" listed, and a pick on a file item chooses nothing (the
// names listed were never in the root).
TEST(LibraryScan, AMissingDirectoryIsAnErrorAndResetsTheDescriptor) {
  const std::string d = makeDir("gone");
  const std::string moved = d + "-moved";
  std::filesystem::remove_all(moved);
  touch(d + "/a.key");
  static std::string picked;
  static char dir[LibraryPathSize], name[LibraryPathSize];
  std::snprintf(dir, sizeof dir, "%s", d.c_str());
  static LibraryDescriptor request{{name, LibraryPathSize, 0, [](char* text) { picked = text; }},
                                   dir, "key"};
  LibraryOpen(&request);
  LibraryScanFiles(dir, "key", "");
  ASSERT_EQ(listed(), (std::vector<std::string>{"../", "a.key"}));
  ASSERT_EQ(std::rename(d.c_str(), moved.c_str()), 0);
  Page = 1;
  MaxDisplayedFiles = 1;
  try {
    LibraryScanFiles(dir, "key", "");
    ADD_FAILURE() << "scanned";
  } catch (const ErrorUnwind&) {
  }
  EXPECT_STREQ(dir, "/");
  EXPECT_EQ(listed(), std::vector<std::string>{"../"});
  EXPECT_EQ(LibraryTotalDirectories, 1);
  EXPECT_EQ(Page, 0);
  // The first file item of the first page.
  PickItem = nullptr;
  Page = 0;
  MaxDisplayedFiles = 1;
  LibraryDisplayMode = 0;
  picked.clear();
  LibraryBrowseSelect();
  EXPECT_EQ(picked, "");
  Library = nullptr;
  chdir(ZELKO_TEST_TMP);
  std::filesystem::remove_all(moved);
}

// A module scanning a folder of its own (fonts to install, brushes) that is missing leaves
// the open browser's directory as it was.
TEST(LibraryScan, AMissingFolderOfAnotherScanKeepsTheOpenDescriptor) {
  const std::string d = makeDir("kept");
  char dir[LibraryPathSize];
  std::snprintf(dir, sizeof dir, "%s", d.c_str());
  char name[LibraryPathSize] = "";
  LibraryDescriptor request{{name, LibraryPathSize, 0, nullptr}, dir, "key"};
  Library = &request;
  // The same text as another buffer's is still not the descriptor's folder.
  char other[LibraryPathSize] = "/no/such/folder";
  const char* const folders[] = {"/no/such/folder", other};
  for (const char* folder : folders) {
    try {
      LibraryScanFiles(folder, "", "");
      ADD_FAILURE() << "scanned " << folder;
    } catch (const ErrorUnwind&) {
    }
    EXPECT_EQ(std::string(dir), d) << folder;
  }
  Library = nullptr;
}

// A folder whose path fills the scan's path buffers is listed and keeps its page; a longer
// one is refused before it is entered, and the last scan's folder is kept. Another scan's
// refusal keeps the list and page as well; the browser's own folder is sent to the root with
// only "../" listed on the first page. The folders are nested under the test folder to the
// given whole length, wherever that lies.
TEST(LibraryScan, AFolderTooLongForThePathBuffersIsRefused) {
  const std::string root = makeDir("long");
  const auto nested = [&](const std::string& top, size_t length) {
    std::string d = makeDir("long/" + top);
    while (length - d.size() > 201) {
      d += "/" + std::string(200, 'd');
      mkdir(d.c_str(), 0755);
    }
    d += "/" + std::string(length - d.size() - 1, 'e');
    mkdir(d.c_str(), 0755);
    touch(d + "/brush.key");
    return d;
  };
  const std::string before = makeDir("long/before");
  touch(before + "/a.key");
  touch(before + "/b.key");
  char kept[LibraryPathSize];
  std::snprintf(kept, sizeof kept, "%s", before.c_str());
  char savedBase[BaseDirectorySize];
  std::memcpy(savedBase, BaseDirectory, sizeof savedBase);
  struct Case {
    const char* what;
    size_t length;
    bool ownFolder;  // the open browser's "~" folder, else another scan's
    int error;
  } cases[] = {
      {"fills the buffers", size_t(LibraryPathSize) - 1, false, 0},
      {"one too long", size_t(LibraryPathSize), false, 371},
      {"far too long", size_t(LibraryPathSize) + 300, false, 371},
      {"far too long, the browser's own", size_t(LibraryPathSize) + 300, true, 371},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string d = nested("c" + std::to_string(n++), c.length);
    ASSERT_EQ(d.size(), c.length) << c.what;
    static char folder[4 * LibraryPathSize];
    std::snprintf(folder, sizeof folder, "%s", d.c_str());
    char dir[LibraryPathSize];
    std::snprintf(dir, sizeof dir, "%s", kept);
    if (c.ownFolder) {
      // "~" stands for a leading part of the path; the rest fits the descriptor's buffer.
      const size_t cut = d.rfind('/', size_t(LibraryPathSize) - 1);
      std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", d.substr(0, cut).c_str());
      std::snprintf(dir, sizeof dir, "~%s", d.substr(cut).c_str());
    }
    char name[LibraryPathSize] = "";
    LibraryDescriptor request{{name, LibraryPathSize, 0, nullptr}, dir, "key"};
    Library = nullptr;
    LibraryScanFiles(before.c_str(), "key", "");
    const std::vector<std::string> beforeListed = listed();
    Page = 1;
    MaxDisplayedFiles = 4;
    Library = &request;
    int error = 0;
    try {
      LibraryScanFiles(c.ownFolder ? dir : folder, "key", "");
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error) << c.what;
    if (c.error) {
      EXPECT_STREQ(dir, c.ownFolder ? "/" : kept) << c.what;
      EXPECT_EQ(std::string(ScanDirPath), before) << c.what;
      EXPECT_EQ(std::string(PreviousDirectory), before) << c.what;
      EXPECT_EQ(std::string(CurrentDirectory), before) << c.what;
      if (c.ownFolder) {
        EXPECT_EQ(listed(), std::vector<std::string>{"../"}) << c.what;
        EXPECT_EQ(Page, 0) << c.what;
      } else {
        EXPECT_EQ(listed(), beforeListed) << c.what;
        EXPECT_EQ(Page, 1) << c.what;
      }
    } else {
      // A listed file's path built from the scan names that file, and a rescan keeps the page.
      const LibraryEntry* e = LibraryFirstFile();
      ASSERT_NE(e, nullptr) << c.what;
      EXPECT_EQ(std::string(ScanDirPath) + "/" + e->Name, d + "/brush.key") << c.what;
      EXPECT_EQ(Page, 0) << c.what;
      Page = 1;
      MaxDisplayedFiles = 4;
      LibraryScanFiles(folder, "key", "");
      EXPECT_EQ(Page, 1) << c.what;
    }
  }
  std::memcpy(BaseDirectory, savedBase, sizeof savedBase);
  Library = nullptr;
  Page = 0;
  MaxDisplayedFiles = -1;
  chdir(ZELKO_TEST_TMP);
  std::filesystem::remove_all(root);
}

TEST(LibraryPaging, PagesByTheCountedItems) {
  const std::string d = makeDir("pages");
  for (int i = 0; i < 25; ++i) touch(d + "/p" + std::to_string(100 + i) + ".key");
  LibraryScanFiles(d.c_str(), "key", "");
  ASSERT_EQ(LibraryTotalFiles, 26);  // "../" and 25 files
  MenuFunctionRecord row{};
  PickFunction = &row;
  MaxDisplayedFiles = 10;
  struct Step {
    int32_t value;
    int16_t page;
  } steps[] = {{1, 2}, {3, 2}, {2, 1}, {2, 0}, {2, 0}, {3, 1}, {0, 0}};
  for (const auto& s : steps) {
    row.Value = s.value;
    LibraryPage();
    EXPECT_EQ(Page, s.page) << "row " << s.value;
  }
  // Not counted yet: nothing to page by.
  MaxDisplayedFiles = -1;
  row.Value = 3;
  LibraryPage();
  EXPECT_EQ(Page, 0);
  PickFunction = nullptr;
  // Scanning the same directory again keeps the page; another directory restarts it.
  MaxDisplayedFiles = 10;
  Page = 2;
  LibraryScanFiles(d.c_str(), "key", "");
  EXPECT_EQ(Page, 2);
  LibraryScanFiles(makeDir("pages2").c_str(), "key", "");
  EXPECT_EQ(Page, 0);
  EXPECT_EQ(MaxDisplayedFiles, -1);
}

// Two browsers of one folder with different numbers of items, as the Fonts page's 15 tiles
// and a list of 11 rows: each opened browser shows in each item the file a pick on it
// chooses, and its pages reach every file. Ops: "A"/"B" open a browser, "a"/"b" draw its
// menu and pick each item, ">" next page, "<" first page.
std::string browsed;

TEST(LibraryPaging, TwoBrowsersOfOneFolderShowWhatTheyPick) {
  const std::string d = makeDir("twobrowsers");
  std::vector<std::string> all;
  for (int i = 1; i <= 40; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%02d", i);
    all.emplace_back(name);
    touch(d + "/" + name + ".font", "");
  }
  static char dir[LibraryPathSize], nameA[LibraryPathSize], nameB[LibraryPathSize];
  std::snprintf(dir, sizeof dir, "%s", d.c_str());
  const auto chosenFile = [](char* path) {
    const std::string p = path;
    browsed = p.substr(p.rfind('/') + 1);
    browsed.resize(browsed.size() - std::strlen(".font"));
  };
  static LibraryDescriptor tilesA{{nameA, LibraryPathSize, 0, chosenFile}, dir, "font"};
  static LibraryDescriptor listB{{nameB, LibraryPathSize, 0, chosenFile}, dir, "font"};
  MenuFunctionRecord openA{"OpenA", MENU_STRING, 0x28e, &tilesA, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord openB{"OpenB", MENU_STRING, 0x28e, &listB, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr};
  const auto rowNamed = [](const char* name) {
    MenuFunctionRecord* row = LibraryMenuFunctions;
    while (row->Kind != MENU_END && std::strcmp(row->Name, name) != 0) ++row;
    return row;
  };
  MenuFunctionRecord* const browse = rowNamed("FileBrowse");
  MenuFunctionRecord* const down = rowNamed("DownPage");
  MenuFunctionRecord* const first = rowNamed("FirstPage");

  // Menu 1: 15 tiles at items 0-14; menu 2: 11 rows at items 20-30.
  const int16_t menusBefore = FlexMenuListCount;
  const MenuListEntry listsBefore[2] = {MenuList[1], MenuList[2]};
  constexpr int FirstA = 0, CountA = 15, FirstB = 20, CountB = 11;
  for (int i = 0; i < 40; ++i) MenuItems[i] = MenuItemRecord{};
  for (int i = 0; i < CountA; ++i) MenuItems[FirstA + i].Function = browse;
  for (int i = 0; i < CountB; ++i) MenuItems[FirstB + i].Function = browse;
  MenuList[1] = MenuListEntry{FirstA, 0, "Tiles", nullptr, 0, 0, nullptr, 0};
  MenuList[2] = MenuListEntry{FirstB, 0, "List", nullptr, 0, 0, nullptr, 0};
  FlexMenuListCount = 3;
  LibraryDisplayMode = 0;
  Library = nullptr;

  const struct {
    const char* what;
    const char* ops;
    bool coversAll;        // the draws since the last opening showed every file
    const char* lastFirst;  // the first item of the last draw
  } cases[] = {
      {"tiles only", "Aa>a>a", true, "f31"},
      {"list only", "Bb>b>b>b", true, "f34"},
      {"tiles, then the list", "Aa>aBb<b>b>b>b", true, "f34"},
      {"list, then the tiles", "Bb>bAa>a>a", true, "f31"},
      {"tiles opened again keep their page", "Aa>aAa", false, "f16"},
      {"list opened again keeps its page", "Bb>b>bBb", false, "f23"},
  };
  for (const auto& c : cases) {
    Page = 0;
    MaxDisplayedFiles = -1;
    std::vector<std::string> shownSinceOpen, lastDraw;
    for (const char* op = c.ops; *op; ++op) {
      switch (*op) {
        case 'A':
        case 'B':
          PickFunction = *op == 'A' ? &openA : &openB;
          LibraryFileInit();
          shownSinceOpen.clear();
          break;
        case '>':
        case '<':
          PickFunction = *op == '>' ? down : first;
          LibraryPage();
          break;
        default: {
          const int from = *op == 'a' ? FirstA : FirstB, count = *op == 'a' ? CountA : CountB;
          lastDraw.clear();
          for (int i = from; i < from + count; ++i) {
            MenuItem = &MenuItems[i];
            MenuFunction = browse;
            DisplayFileBrowse();
            const int entry = LibraryFileNumber;
            lastDraw.push_back(entry < LibraryTotalFiles ? all[size_t(entry - LibraryTotalDirectories)] : "");
          }
          MenuItem = nullptr;
          for (int i = from; i < from + count; ++i) {
            browsed.clear();
            PickItem = &MenuItems[i];
            PickFunction = browse;
            LibraryBrowseSelect();
            EXPECT_EQ(browsed, lastDraw[size_t(i - from)])
                << c.what << ": item " << i - from << " after \"" << std::string(c.ops, op + 1) << "\"";
          }
          shownSinceOpen.insert(shownSinceOpen.end(), lastDraw.begin(), lastDraw.end());
        }
      }
    }
    if (c.coversAll) {
      std::vector<std::string> missing;
      for (const auto& f : all)
        if (std::find(shownSinceOpen.begin(), shownSinceOpen.end(), f) == shownSinceOpen.end()) missing.push_back(f);
      EXPECT_TRUE(missing.empty()) << c.what << ": never shown " << ::testing::PrintToString(missing);
    }
    ASSERT_FALSE(lastDraw.empty());
    EXPECT_EQ(lastDraw[0], c.lastFirst) << c.what;
    Library = nullptr;
  }
  for (int i = 0; i < 40; ++i) MenuItems[i] = MenuItemRecord{};
  MenuList[1] = listsBefore[0];
  MenuList[2] = listsBefore[1];
  FlexMenuListCount = menusBefore;
  PickItem = nullptr;
  PickFunction = nullptr;
}

// A page of four tiles over a folder of six files, where the page's draws are recorded per
// tile: after every browser action the tiles show the folder's files at the page shown, and a
// pick on a tile chooses (and so removes) the file that tile shows, also once the folder was
// changed by a removal, from outside or by another module's scan. Ops: "R" open a browser
// that removes with its proxy, "F" one that removes the file alone, "S" one whose removal
// rescans by itself, "L" one that loads (each by its Load or Remove row); "D" the page drawn,
// ">" the next page, "0"-"3" a pick on that tile, "a" a file added from outside, "o" another
// folder scanned by another module. The tiles are checked after each browser action.
class LibraryPageAfterAChange : public ::testing::Test {
 protected:
  static constexpr int Tiles = 4;
  static inline std::vector<std::string> screen;  // what each tile shows
  static inline std::string picked;               // the name the last callback got
  static inline int drawsInside = 0;              // page draws the browser asked for...
  static inline bool drawn = false;               // ...once the page was on screen
  static inline bool testDraws = false;
  static inline MenuFunctionRecord tile{};
  static inline char dir[LibraryPathSize], name[LibraryPathSize];

  static void drawTile(int i) {
    MenuItemRecord* const savedItem = MenuItem;
    MenuFunctionRecord* const savedRow = MenuFunction;
    MenuItem = &MenuItems[i];
    MenuFunction = &tile;
    DisplayFileBrowse();
    const int e = LibraryFileNumber;
    std::string shown;
    if (e >= 0 && e < LibraryTotalFiles && !FileNames[e].Directory) {
      shown = FileNames[e].Name;
      shown.resize(shown.size() - std::strlen(".key"));
    }
    screen[size_t(i)] = shown;
    MenuItem = savedItem;
    MenuFunction = savedRow;
  }
  static void drawPage() {
    if (!testDraws && drawn) drawsInside++;
    for (int i = 0; i < Tiles; ++i) drawTile(i);
  }
  static void redrawnByTest() {
    testDraws = true;
    drawPage();
    testDraws = false;
  }

  // The folder's files as the page shows them.
  static std::vector<std::string> filesOnPage(int page) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      if (e.is_regular_file() && n.size() > 4 && n.compare(n.size() - 4, 4, ".key") == 0)
        names.push_back(n.substr(0, n.size() - 4));
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> shown(static_cast<size_t>(Tiles));
    for (int i = 0; i < Tiles; ++i)
      if (size_t(page * Tiles + i) < names.size()) shown[size_t(i)] = names[size_t(page * Tiles + i)];
    return shown;
  }

  void SetUp() override {
    hooks_ = MenuDispatch;
    menus_ = FlexMenuListCount;
    list_ = MenuList[1];
    const MenuFunctionRecord* row = LibraryMenuFunctions;
    while (row->Kind != MENU_END && std::strcmp(row->Name, "FileBrowse") != 0) ++row;
    tile = *row;
    for (int i = 0; i < Tiles; ++i) {
      MenuItems[i] = MenuItemRecord{};
      MenuItems[i].Function = &tile;
    }
    MenuList[1] = MenuListEntry{0, 0, "Tiles", nullptr, 0, 0, nullptr, 0};
    FlexMenuListCount = 2;
    MenuDispatch.redisplay = drawPage;
    LibraryDisplayMode = 0;
    Library = nullptr;
  }
  void TearDown() override {
    for (int i = 0; i < Tiles; ++i) MenuItems[i] = MenuItemRecord{};
    MenuDispatch = hooks_;
    FlexMenuListCount = menus_;
    MenuList[1] = list_;
    Library = nullptr;
    PickItem = nullptr;
    PickFunction = nullptr;
    Page = 0;
    MaxDisplayedFiles = -1;
  }

 private:
  MenuDispatchHooks hooks_;
  int16_t menus_ = 0;
  MenuListEntry list_{};
};

TEST_F(LibraryPageAfterAChange, TheTilesShowTheFilesTheyPick) {
  const auto remember = [](char*) { picked = Library_File; };
  static LibraryDescriptor removeAll{{name, LibraryPathSize, 0, [](char* path) {
                                        picked = Library_File;
                                        LibraryRemoveAll(path);
                                      }},
                                     dir, "key"};
  static LibraryDescriptor removeFile{{name, LibraryPathSize, 0, [](char* path) {
                                         picked = Library_File;
                                         LibraryRemoveFile(path);
                                       }},
                                      dir, "key"};
  static LibraryDescriptor ownScan{{name, LibraryPathSize, 0, [](char* path) {
                                      picked = Library_File;
                                      unlink(path);
                                      LibraryScanFiles(dir, "key", "");
                                    }},
                                   dir, "key"};
  static LibraryDescriptor load{{name, LibraryPathSize, 0, remember}, dir, "key"};
  const auto rowOf = [](LibraryDescriptor* d) {
    return MenuFunctionRecord{"Open", MENU_STRING, 0x28e, d, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr};
  };
  MenuFunctionRecord opens[] = {rowOf(&removeAll), rowOf(&removeFile), rowOf(&ownScan), rowOf(&load)};
  MenuFunctionRecord down{"DownPage", MENU_BUTTON, 0x21a, nullptr, LibraryPage, nullptr, 3, nullptr, nullptr, nullptr};
  const std::string other = makeDir("stale-other");
  for (const char* n : {"z1.key", "z2.key"}) touch(other + "/" + n);

  const struct {
    const char* what;
    const char* ops;
    int drawsInside;
  } cases[] = {
      {"removing through a tile, twice", "RD11", 2},
      {"removing the file alone", "FD2", 1},
      {"a removal that rescans by itself", "SD0", 1},
      {"removing on the second page", "RD>0", 1},
      {"Remove opened while Load was on its second page", "LD>R1", 2},
      {"Load again after a file came in from outside", "LDaL0", 1},
      {"Load again after another module's scan was drawn", "LDoDL3", 1},
      {"Load and Remove again over the same folder", "LDLR", 0},
  };
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  for (const auto& c : cases) {
    const std::string d = std::string(ZELKO_TEST_TMP) + "/stale-page";
    std::filesystem::remove_all(d);
    makeDir("stale-page");
    for (int i = 1; i <= 6; ++i) touch(d + "/f" + std::to_string(i) + ".key");
    std::snprintf(dir, sizeof dir, "%s", d.c_str());
    Library = nullptr;
    screen.assign(size_t(Tiles), "");
    drawsInside = 0;
    drawn = false;
    for (const char* op = c.ops; *op; ++op) {
      const std::string at = std::string(c.what) + ", after \"" + std::string(c.ops, op + 1) + "\"";
      MenuItemRecord button{};
      switch (*op) {
        case 'R':
        case 'F':
        case 'S':
        case 'L':
          PickItem = &button;
          PickFunction = &opens[std::strchr("RFSL", *op) - "RFSL"];
          LibraryFileInit();
          break;
        case 'D':
          redrawnByTest();
          drawn = true;
          continue;
        case '>':
          PickFunction = &down;
          LibraryPage();
          redrawnByTest();  // the row redraws the page
          break;
        case 'a':
          touch(d + "/a0.key");
          continue;
        case 'o':
          LibraryScanFiles(other.c_str(), "key", "");
          continue;
        default: {
          const int k = *op - '0';
          const std::string shown = screen[size_t(k)];
          if (shown.empty()) {
            ADD_FAILURE() << at << ": tile " << k << " shows nothing to pick";
            continue;
          }
          picked.clear();
          PickItem = &MenuItems[k];
          PickFunction = &tile;
          LibraryBrowseSelect();
          drawTile(k);  // the pick's highlight draws its tile again
          EXPECT_EQ(picked, shown) << at << ": the pick on tile " << k;
          if (Library != &load) {
            EXPECT_FALSE(std::filesystem::exists(d + "/" + shown + ".key")) << at << ": " << shown << " removed";
          }
        }
      }
      if (drawn) {
        EXPECT_EQ(screen, filesOnPage(Page)) << at;
      }
    }
    EXPECT_EQ(drawsInside, c.drawsInside) << c.what;
  }
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
}

TEST(LibraryFiles, AltSkipsTheConfirmations) {
  const std::string d = makeDir("confirm");
  const std::string f = d + "/there.key";
  touch(f);
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  EXPECT_EQ(LibraryCheckOverwrite(f.c_str()), 1);
  EXPECT_EQ(LibraryCheckRemove(f.c_str()), 1);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  // A file that is not there needs no question either.
  EXPECT_EQ(LibraryCheckOverwrite((d + "/absent.key").c_str()), 1);
  EXPECT_EQ(CheckFileExists(f.c_str()), 1);
  EXPECT_EQ(CheckFileExists((d + "/absent.key").c_str()), 0);
}

TEST(LibraryFiles, CopyRemoveAndPermissions) {
  const std::string d = makeDir("files");
  const std::string a = d + "/a.key", b = d + "/b.key";
  touch(a, std::string(200000, 'z'));
  EXPECT_EQ(LibraryCopyFile((d + "/none").c_str(), b.c_str()), ENOENT);
  EXPECT_EQ(LibraryCopyFile(a.c_str(), (d + "/nodir/b.key").c_str()), ENOENT);
  ASSERT_EQ(LibraryCopyFile(a.c_str(), b.c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(b.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 200000);
  EXPECT_EQ(st.st_mode & 07777, 0660u);

  // A copy onto a symbolic link does not write through it.
  const std::string target = d + "/target", link = d + "/link.key";
  touch(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(LibraryCopyFile(a.c_str(), link.c_str()), ELOOP);
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");

  chmod(a.c_str(), 0644);
  LibrarySetPermissions(a.c_str());
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_uid, getuid());
  chmod(target.c_str(), 0644);
  EXPECT_NE(errorOf([] {
              LibrarySetPermissions((std::string(ZELKO_TEST_TMP) + "/files/link.key").c_str());
            }),
            0)
      << "a link is refused";
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "the file behind the link keeps its mode";
  // A pipe named as the file keeps its mode.
  const std::string pipe = d + "/pipe.key";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  LibrarySetPermissions(pipe.c_str());
  ASSERT_EQ(stat(pipe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  unlink(pipe.c_str());

  // Removal with Alt held: the named entry and its proxy, then a rescan; a link is removed,
  // not what it names.
  static char dir[LibraryPathSize], name[LibraryPathSize];
  std::snprintf(dir, sizeof dir, "%s", d.c_str());
  static LibraryDescriptor request{{name, LibraryPathSize, 0, nullptr}, dir, "key"};
  Library = &request;
  touch(b + ".p");
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  LibraryRemoveAll("b");
  LibraryRemoveFile("link");
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  EXPECT_NE(access(b.c_str(), F_OK), 0);
  EXPECT_NE(access((b + ".p").c_str(), F_OK), 0);
  EXPECT_NE(access(link.c_str(), F_OK), 0);
  EXPECT_EQ(access(target.c_str(), F_OK), 0);
  EXPECT_EQ(listed(), (std::vector<std::string>{"../", "a.key"}));
  Library = nullptr;
}

std::string chosen;

// Choosing from the lists: a file runs the callback with the full path; in titles mode a
// directory becomes the descriptor's directory; a refused overwrite offers the bare name
// for typing.
std::vector<std::string> Printed;
void NotePrinted(int32_t, int32_t, const char* text, int32_t) { Printed.emplace_back(text); }

// A list row shows an entry's name cut to the row only when drawn: a row cut from the left
// keeps the end of a name longer than a title buffer, and a row wide enough shows it whole.
TEST(LibraryListRow, ALongNameKeepsItsEnd) {
  const int32_t gid = OpenScreenWindow("longname", 640, 480);
  GraphicsInitFlag = 1;
  GraphicsKnownState();
  std::vector<int16_t> shape = {SHAPE_AFONTNO, 1, SHAPE_NAME, SHAPE_END};
  const MenuButtonEntry savedButton = MenuButtons[8];
  MenuButtons[8] = MenuButtonEntry{"Named", shape.data(), int32_t(shape.size())};
  const MenuAltTextFunction previousPrint = SetAltStrPrtFunc(NotePrinted);
  const fmfonthandle previousFont = MenuCurrentFont;
  MenuCurrentFont = nullptr;  // 8 pixels a character

  const std::string dir = makeDir("longname");
  const std::string name = std::string(190, 'f') + "_take_0042_final";  // 206 characters
  touch(dir + "/" + name + ".key");
  LibraryScanFiles(dir.c_str(), "key", "");
  ASSERT_EQ(LibraryTotalFiles, 2);  // "../" and the file
  Page = 0;
  MaxDisplayedFiles = -1;

  const MenuListEntry savedList = MenuList[1];
  MenuList[1] = MenuListEntry{10, 0, "M", nullptr, 0, 0, nullptr, 0};
  const int16_t menus = FlexMenuListCount;
  FlexMenuListCount = 2;
  MenuFunctionRecord row = {"FileTitle", MENU_BUTTON, 0x208, nullptr, nullptr,
                            nullptr, 0, DisplayFileTitle, nullptr, nullptr};
  const char* titles[] = {""};
  const struct {
    int16_t width;
    uint32_t bits;
    std::string shown;
  } cases[] = {
      {390, ITEM_TRUNCATE_LEFT, "..." + name.substr(name.size() - 44)},
      {3000, ITEM_TRUNCATE_LEFT, name},
      {3000, 0, name},
  };
  for (const auto& c : cases) {
    for (int k : {10, 11}) {
      MenuItems[k] = MenuItemRecord{};
      MenuItems[k].Function = &row;
      MenuItems[k].Titles = titles;
      MenuItems[k].TitleCount = 1;
      MenuItems[k].TitleX = 8;
      MenuItems[k].ScreenX = 40, MenuItems[k].ScreenY = 40;
      MenuItems[k].Width = c.width, MenuItems[k].Height = 20;
      MenuItems[k].InActiveButton = MenuItems[k].ActiveButton = 8;
      MenuItems[k].Bits = c.bits;
    }
    MenuItem = &MenuItems[11];  // the second row: entry 1, the file
    MenuFunction = &row;
    Printed.clear();
    DisplayFileTitle();
    ASSERT_EQ(Printed.size(), 1u);
    EXPECT_EQ(Printed[0], c.shown) << c.width << " pixels, bits " << c.bits;
  }
  MenuItems[10] = MenuItemRecord{};
  MenuItems[11] = MenuItemRecord{};
  MenuItem = nullptr;
  MenuFunction = nullptr;
  FlexMenuListCount = menus;
  MenuList[1] = savedList;
  MenuButtons[8] = savedButton;
  MenuCurrentFont = previousFont;
  SetAltStrPrtFunc(previousPrint);
  GraphicsInitFlag = 0;
  winclose(gid);
}

TEST(LibraryChoose, FilesRunTheCallbackAndDirectoriesAreEntered) {
  const std::string d = makeDir("choose");
  makeDir("choose/sub");
  touch(d + "/one.key");
  touch(d + "/two.key");
  static char dir[LibraryPathSize], name[LibraryPathSize];
  std::snprintf(dir, sizeof dir, "%s", d.c_str());
  static LibraryDescriptor request{{name, LibraryPathSize, 0, [](char* text) {
                                      chosen = text;
                                      LibraryOverwriteConfirmAborted = chosen.find("two") != std::string::npos;
                                    }},
                                   dir, "key"};
  MenuFunctionRecord open{"Open", MENU_STRING, 0x28e, &request, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr};
  PickFunction = &open;
  LibraryFileInit();
  ASSERT_EQ(Library, &request);
  ASSERT_EQ(listed(), (std::vector<std::string>{"../", "sub/", "one.key", "two.key"}));

  // Item k of a list shows entry k + Page x MaxDisplayedFiles (files only in browse mode). The
  // items counted are those of the item's menu: no menu read by another test may start
  // between them.
  const int16_t menusBefore = FlexMenuListCount;
  FlexMenuListCount = 1;
  MenuFunctionRecord fileRow = LibraryMenuFunctions[9];  // "FileTitle"
  MenuItems[0] = MenuItemRecord{};
  MenuItems[1] = MenuItemRecord{};
  MenuItems[0].Function = &fileRow;
  MenuItems[1].Function = &fileRow;
  PickFunction = &fileRow;
  Page = 0;
  MaxDisplayedFiles = 2;
  LibraryDisplayMode = 0;
  PickItem = &MenuItems[0];
  LibraryFileSelect();
  EXPECT_EQ(chosen, d + "/one.key");

  // A refused overwrite: the bare name becomes the keyboard text.
  PickItem = &MenuItems[1];
  LibraryFileSelect();
  EXPECT_EQ(chosen, d + "/two.key");
  EXPECT_EQ(LibraryOverwriteConfirmAborted, 0);
  EXPECT_STREQ(Library_Temp, "two");
  EXPECT_EQ(KeyboardString, Library_Temp);
  EXPECT_EQ(KeyboardPointer, 3);

  // Titles mode, item 1: the directory "sub/".
  LibraryDisplayMode = 1;
  chosen.clear();
  LibraryFileSelect();
  EXPECT_EQ(std::string(dir), d + "/sub");
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(listed(), (std::vector<std::string>{"../"}));
  FlexMenuListCount = menusBefore;
  LibraryDisplayMode = 0;
  PickItem = nullptr;
  PickFunction = nullptr;
  Library = nullptr;
  KeyboardString = nullptr;
}

// A folder picked from the titles list that can be entered but not read is refused as one
// that cannot be entered: the browser is sent to the root with "../" listed, so reopening it
// does not fail on the same folder again. Run in a child without the rights that read past
// permission bits, which the tests have as root.
TEST(LibraryChoose, AFolderThatCannotBeReadSendsTheBrowserToTheRoot) {
  const std::string d = makeDir("unreadable");
  const std::string locked = d + "/locked";
  mkdir(locked.c_str(), 0755);
  touch(locked + "/x.key");
  ASSERT_EQ(chmod(locked.c_str(), 0111), 0);
  const auto child = [&] {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &head, caps) != 0) _exit(2);
    caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &head, caps) != 0) _exit(2);
    ERROR_MainPID = getpid();  // the child's reports unwind to it, as in the main process
    static char dir[LibraryPathSize], name[LibraryPathSize];
    std::snprintf(dir, sizeof dir, "%s", d.c_str());
    static LibraryDescriptor request{{name, LibraryPathSize, 0, nullptr}, dir, "key"};
    LibraryOpen(&request);
    LibraryScanFiles(dir, "key", "");
    if (listed() != std::vector<std::string>{"../", "locked/"}) _exit(3);
    // Titles mode, entry 1 ("locked/") as the item of a one-item second page.
    PickItem = nullptr;
    LibraryDisplayMode = 1;
    MaxDisplayedFiles = 1;
    Page = 1;
    int error = 0;
    try {
      LibraryFileSelect();
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    std::fprintf(stderr, "error %d, directory \"%s\", listed %s, page %d\n", error, dir,
                 ::testing::PrintToString(listed()).c_str(), int(Page));
    _exit(error != 0 && std::string(dir) == "/" && listed() == std::vector<std::string>{"../"} &&
                  LibraryTotalDirectories == 1 && Page == 0
              ? 0
              : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
  chmod(locked.c_str(), 0755);
  chdir(ZELKO_TEST_TMP);
  std::filesystem::remove_all(d);
}

// ---------------------------------------------------------------------------------------
// Proxies.

std::vector<uint8_t> frame24(int w, int h, unsigned seed) {
  std::vector<uint8_t> f(((size_t(w) * 3 + 3) & ~size_t(3)) * size_t(h));
  std::mt19937 rng(seed);
  for (auto& b : f) b = uint8_t(rng());
  return f;
}

void setFrame(int w, int h) {
  FrameWidth = int16_t(w);
  FrameHeight = int16_t(h);
  FrameDepth = 3;
  FrameByteSize = w * h * 3;
  LibraryInit();
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(LibraryProxy, SizeAndGoldenHeaderOfAVideoFrame) {
  setFrame(720, 486);
  EXPECT_EQ(LibraryProxyHeight, 140);
  EXPECT_EQ(ProxyBufferSize, 720 * 288 * 4);
  const std::string path = makeDir("proxy") + "/clip.key";
  auto f = frame24(720, 486, 1);
  LibrarySaveProxy(path.c_str(), f.data());
  const auto bytes = readFile(path + ".p");
  ASSERT_EQ(bytes.size(), 40u + 208 * 140 * 3);
  const uint8_t golden[40] = {0xFA, 0xF0, 0, 0, 0x3F, 0x8C, 0xCC, 0xCD, 0, 208, 0, 140, 0, 3};
  EXPECT_TRUE(std::equal(golden, golden + 40, bytes.begin()));
  struct stat st {};
  ASSERT_EQ(stat((path + ".p").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);

  // Read back into the image buffer.
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameByteSize));
  IP_Buffer = buffer.data();
  int16_t w = 0, h = 0, depth = 0;
  ASSERT_EQ(LibraryLoadProxy(path.c_str(), &w, &h, &depth), 1);
  EXPECT_EQ(w, 208);
  EXPECT_EQ(h, 140);
  EXPECT_EQ(depth, 3);
  EXPECT_TRUE(std::equal(bytes.begin() + 40, bytes.end(), buffer.begin()));
  IP_Buffer = nullptr;
  EXPECT_EQ(errorOf([] { LibraryGenerateProxy(nullptr, nullptr); }), 8);
}

// The proxy buffer holds a stored proxy of the frame store widened by the pixel aspect; a
// narrow, tall partition of a wide aspect (20 x 1744 at 100, a pixel aspect of 8720) or an
// endless aspect asks for more than an int32 holds, and gets the int32's largest.
TEST(LibraryProxy, TheProxyBufferIsHeldToTheInt32Range) {
  struct Case {
    int16_t width, height;
    float pixelAspect;
    int32_t size;
  } cases[] = {
      {720, 486, 1.0f, 720 * 486 * 4},
      {720, 486, 2.0f, 720 * 486 * 4 * 2},
      {20, 1744, 8720.0f, INT32_MAX},
      {20, 1744, std::numeric_limits<float>::infinity(), INT32_MAX},
  };
  const int16_t width = ProxyWidth, height = ProxyHeight, depth = ProxyDepth;
  const float aspect = GraphicsPixelAspectRatio;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.pixelAspect);
    ProxyWidth = c.width;
    ProxyHeight = c.height;
    ProxyDepth = 4;
    GraphicsPixelAspectRatio = c.pixelAspect;
    setFrame(c.width, c.height);
    EXPECT_EQ(ProxyBufferSize, c.size);
  }
  ProxyWidth = width;
  ProxyHeight = height;
  ProxyDepth = depth;
  GraphicsPixelAspectRatio = aspect;
  setFrame(720, 486);
}

// ImageMagick's -scale averages each 3 x 3 block when the step is exactly 3; our mean
// rounds down, so the two agree within 1.
TEST(LibraryProxy, ExactStepMatchesImageMagickScale) {
  setFrame(624, 420);
  ASSERT_EQ(LibraryProxyHeight, 140);
  const int w = 624, h = 420;
  auto f = frame24(w, h, 2);
  std::vector<uint8_t> proxy(208 * 140 * 3);
  LibraryGenerateProxy(f.data(), proxy.data());

  const std::string dir = makeDir("magick"), in = dir + "/in.ppm", out = dir + "/out.ppm";
  {
    std::ofstream ppm(in, std::ios::binary);
    ppm << "P6\n" << w << " " << h << "\n255\n";
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    for (int y = h - 1; y >= 0; --y)  // PPM rows run top to bottom
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = f.data() + size_t(y) * row + size_t(x) * 3;
        const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
        ppm.write(rgb, 3);
      }
  }
  const char* argv[] = {"convert", in.c_str(), "-scale", "208x140!", out.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    GTEST_SKIP() << "ImageMagick is not installed";
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto bytes = readFile(out);
  const std::string head = "P6\n208 140\n255\n";
  ASSERT_GE(bytes.size(), head.size() + 208 * 140 * 3);
  const uint8_t* pixels = bytes.data() + bytes.size() - 208 * 140 * 3;
  int worst = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 208; ++x)
      for (int c = 0; c < 3; ++c) {
        const int ours = proxy[(size_t(y) * 208 + x) * 3 + size_t(2 - c)];
        const int theirs = pixels[(size_t(139 - y) * 208 + x) * 3 + size_t(c)];
        worst = std::max(worst, std::abs(ours - theirs));
      }
  EXPECT_LE(worst, 1);
}

TEST(LibraryProxy, DamagedHeadersAreIgnored) {
  setFrame(720, 486);
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameByteSize));
  IP_Buffer = buffer.data();
  const std::string d = makeDir("bad");
  struct Case {
    const char* what;
    uint16_t magic;
    float version;
    int16_t w, h, depth;
    size_t pixels;
    int32_t want;
  } cases[] = {
      {"good", 0xFAF0, 1.1f, 4, 2, 3, 24, 1},
      {"version 1.0", 0xFAF0, 1.0f, 4, 2, 3, 24, 0},
      {"magic", 0xF0FA, 1.1f, 4, 2, 3, 24, 0},
      {"negative width and height", 0xFAF0, 1.1f, -4, -2, 3, 24, 0},
      {"zero height", 0xFAF0, 1.1f, 4, 0, 3, 24, 0},
      {"larger than a frame", 0xFAF0, 1.1f, 32767, 32767, 3, 24, 0},
      {"unknown depth", 0xFAF0, 1.1f, 4, 2, 7, 56, 0},
      {"short pixels", 0xFAF0, 1.1f, 4, 2, 3, 10, 0},
  };
  for (const auto& c : cases) {
    const std::string name = d + "/f";
    std::vector<uint8_t> file(40 + c.pixels, 0x11);
    std::fill(file.begin(), file.begin() + 40, 0);
    be::put16(file.data(), c.magic);
    be::putf32(file.data() + 4, c.version);
    be::put16(file.data() + 8, uint16_t(c.w));
    be::put16(file.data() + 10, uint16_t(c.h));
    be::put16(file.data() + 12, uint16_t(c.depth));
    std::ofstream(name + ".p", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    int16_t w = -9, h = -9, depth = -9;
    EXPECT_EQ(LibraryLoadProxy(name.c_str(), &w, &h, &depth), c.want) << c.what;
    if (!c.want) {
      EXPECT_EQ(w, -9) << c.what << ": sizes untouched";
    }
  }
  EXPECT_EQ(LibraryLoadProxy((d + "/absent").c_str(), nullptr, nullptr, nullptr), 0);
  IP_Buffer = nullptr;
}

// A browser place with a proxy shows both the picture and the entry's name: every pixel the
// name draws on its own keeps its colour. In a tile the picture fills the canvas width and
// hangs from its top; in a list row, too low to hold it above the name, it sits at the right.
TEST(LibraryBrowse, AProxyPictureLeavesTheNameShowing) {
  constexpr int W = 640, H = 480;
  prefposition(0, W - 1, 0, H - 1);
  irisgl::setScreenSize(W, H);
  const int32_t gid = winopen("browse");
  RGBmode();
  doublebuffer();
  gconfig();
  ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  readsource(SRC_BACK);
  fminit();
  const fmfonthandle font = fmscalefont(fmfindfont("Sans"), 11);
  ASSERT_NE(font, nullptr);
  fmfontinfo info{};
  fmgetfontinfo(font, &info);
  const MenuFontEntry savedFont = MenuFonts[2];
  const MenuButtonEntry savedButton = MenuButtons[7];
  const MenuColorEntry savedColours[3] = {MenuColors[3], MenuColors[4], MenuColors[5]};
  MenuFonts[2] = MenuFontEntry{"Sans", font, 11, 11, int16_t(info.height)};
  // As the menus' Frame button: the item's outline, a canvas 2 pixels in, the name in font 2.
  std::vector<int16_t> shape = {SHAPE_ACTIVE, SHAPE_RECT, 0, 0, -1, -1, SHAPE_CANVAS, 2, 2, -3, -3,
                                SHAPE_COLOR,  3,          SHAPE_FONT, 2, SHAPE_NAME, SHAPE_END};
  MenuButtons[7] = MenuButtonEntry{"Frame", shape.data(), int32_t(shape.size())};
  MenuColors[3].Display = 0xFFB0B0B0;  // the name
  MenuColors[4].Display = 0xFF0000FF;  // the picture's frame
  MenuColors[5].Display = 0xFFFF0000;  // the item's outline

  setFrame(720, 486);
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameByteSize));
  IP_Buffer = buffer.data();
  const std::string d = makeDir("browse"), name = "Helvetica";
  touch(d + "/" + name + ".key");
  const std::vector<uint8_t> white(size_t(LibraryProxyWidth) * size_t(LibraryProxyHeight) * 3, 0xFF);
  LibrarySaveProxyData((d + "/" + name + ".key").c_str(), white.data(), LibraryProxyWidth, LibraryProxyHeight);
  LibraryScanFiles(d.c_str(), "key", "");
  ASSERT_EQ(LibraryTotalFiles, 2);
  Page = 0;

  const auto screen = [] {
    std::vector<uint32_t> raw(size_t(W) * H);
    lrectread(0, 0, W - 1, H - 1, raw.data());
    for (auto& p : raw) p = px::load32(reinterpret_cast<const uint8_t*>(&p)) & 0xFFFFFF;
    return raw;
  };
  const struct {
    const char* what;
    int16_t x, y, w, h;
    int minWhite;  // pixels of the picture at least
  } cases[] = {{"tile of the Fonts page", 40, 200, 200, 150, 196 * 125}, {"row of a list", 40, 60, 390, 30, 30 * 26}};
  for (const auto& c : cases) {
    MenuItemRecord item{};
    item.TitleX = 4, item.TitleY = 4;
    item.InActiveButton = item.ActiveButton = 7;
    item.InActiveColor = item.ActiveColor = 5;
    item.ScreenX = c.x, item.ScreenY = c.y, item.Width = c.w, item.Height = c.h;
    MenuItem = &item;
    cpack(0xFF000000);
    clear();
    MenuDrawItemTitle("");
    const std::vector<uint32_t> bare = screen();
    MenuDrawItemTitle(name.c_str());
    const std::vector<uint32_t> named = screen();
    clear();
    DisplayFileBrowse();
    const std::vector<uint32_t> shown = screen();
    size_t letters = 0, kept = 0;
    int whites = 0, outside = 0;
    const int left = c.x + 2, right = c.x + c.w - 3, bottom = c.y + 2, top = c.y + c.h - 3;
    bool leftColumn = false, rightColumn = false;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = size_t(y) * W + size_t(x);
        if (bare[i] != named[i]) letters++, kept += shown[i] == named[i];
        if (shown[i] != 0xFFFFFF) continue;
        whites++;
        outside += x <= left || x >= right || y <= bottom || y >= top;
        leftColumn |= x == left + 1 && y == top - 1;
        rightColumn |= x == right - 1 && y == top - 1;
      }
    EXPECT_GT(letters, 50u) << c.what;
    EXPECT_EQ(kept, letters) << c.what << ": the name's pixels the picture covers";
    EXPECT_GE(whites, c.minWhite) << c.what;
    EXPECT_EQ(outside, 0) << c.what << ": the picture stays inside its frame";
    EXPECT_TRUE(rightColumn) << c.what << ": the picture reaches the canvas's top right";
    if (c.w == 200) {
      EXPECT_TRUE(leftColumn) << c.what << ": the picture fills the canvas width";
    }
  }
  MenuItem = nullptr;
  IP_Buffer = nullptr;
  MenuFonts[2] = savedFont;
  MenuButtons[7] = savedButton;
  for (int k = 0; k < 3; ++k) MenuColors[3 + k] = savedColours[k];
  winclose(gid);
}

}  // namespace
