// The clip-management menu rows over real clips, real clip-library files and a real archive
// file: the named save with its add, replace and rename answers, the whole-library and
// partition saves, loading onto a reel and from an archive of library catalogues, removing a
// library by emptying it, renaming libraries, names that would share a library's file, the
// library titles, the entry picks and the scroll geometry, and finding a clip kept only in a
// library. The operator's answers, picks and confirmations are scripted through the menus'
// interaction hooks.
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "cliplib/archiveSeg.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipServer.h"
#include "cliplib/clipMgtMenu.h"
#include "cliplib/cliplib.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/displayManager.h"
#include "manager_fixture.h"
#include "tests/support/file_size_limit.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "desktop/desktop.h"
#include "shell/keyboard.h"
#include "shell/menu_window.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"

namespace {

struct Script {
  std::deque<int> confirms;       // answers of the confirmations, yes when none is left
  std::deque<int32_t> answers;    // answers of the modal questions, 0 when none is left
  std::deque<int16_t> picks;      // the reels picked (front or destination), -1 refuses
  std::vector<std::string> asked;  // every text shown for an answer
  std::vector<std::string> absorbed;
};
Script& script() {
  static Script s;
  return s;
}

class ClipMgtMenuTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());
    standard = 0;
    BaseNeighbours.VideoStandard = &standard;
    script() = Script{};
    saved = ClipMgtInteraction;
    ClipMgtInteraction.confirm = [](const char* text) {
      script().asked.push_back(text);
      if (script().confirms.empty()) return 1;
      const int a = script().confirms.front();
      script().confirms.pop_front();
      return a;
    };
    ClipMgtInteraction.modal = [](const char* text, int32_t* answer) {
      script().asked.push_back(text);
      *answer = 0;
      if (!script().answers.empty()) {
        *answer = script().answers.front();
        script().answers.pop_front();
      }
    };
    ClipMgtInteraction.pick = [](int16_t mask, int16_t) {
      if (script().picks.empty()) return 0;
      const int16_t reel = script().picks.front();
      script().picks.pop_front();
      if (reel < 0) return 0;
      if (mask == 1) {
        FrontReel = reel;
        FrontClip = 0;
        FrontClipPtr = Reel[reel].ClipCount ? Clip[reel][0] : nullptr;
      } else {
        DestinationReel = reel;
        DestinationClip = -1;
      }
      return 1;
    };
    ClipMgtInteraction.waitRelease = [] {};
    ClipMgtInteraction.keys = [] { return KeyboardStatus; };
    ClipMgtInteraction.absorb = [](const char* path) {
      script().absorbed.push_back(path);
      return 0;
    };
    clipMgtInit(2);
    // A test's save mode stands for the rest of the process, as it does for a user: each test
    // starts from the program's first, one clip.
    for (ClipMgtContext* c : {&ClipMgtArchiveContext, &ClipMgtLibraryContext, &ClipMgtDesktopContext})
      c->saveMode = c->standingSaveMode = SAVE_CLIP;
    ClipMgtCurrentContext = &ClipMgtLibraryContext;
    KeyboardStatus = 0;
    MessageBackgroundBuffer[0] = '\0';
    // Menus the handlers return from, as if the clip-management menus had been pushed.
    MenuStackPointer = 10;
  }
  void TearDown() override {
    clipMgtDropPending();
    clipMgtDropLibraryTitles();
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    ClipMgtInteraction = saved;
    KeyboardStatus = 0;
    MenuStackPointer = 0;
    clearDesktop();
    if (ClipMgtClipServer) ClipMgtClipServer->unregisterAll();
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    BaseNeighbours.VideoStandard = nullptr;
    ManagerFixture::TearDown();
  }

  static MenuFunctionRecord* row(const char* name) {
    for (MenuFunctionRecord* r = clipMgtMenuFunctions; r->Kind != MENU_END; ++r)
      if (std::strcmp(r->Name, name) == 0) return r;
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }
  // Runs a row's action as the dispatcher does, with an item of that number; "" when it ended
  // normally, "abort" for a silent end, else the clip-management error's text.
  std::string pick(const char* name, int32_t number = 0) {
    MenuFunctionRecord* r = row(name);
    if (!r) return "no row";
    item = MenuItemRecord{};
    item.Function = r;
    item.OwnValue = number;
    PickItem = &item;
    PickFunction = r;
    ClipMgtMsgBuffer[0] = '\0';
    std::string result;
    try {
      if (r->Action) r->Action();
      r->SecondAction();
    } catch (const ErrorUnwind& e) {
      result = e.number == 0 ? "abort" : e.number == ClipMgtErrorNumber ? ClipMgtMsgBuffer : "error " + std::to_string(e.number);
    }
    PickItem = nullptr;
    PickFunction = nullptr;
    return result;
  }
  // The name-edit callback with the typed name.
  static std::string typed(void (*callback)(char*), const char* name) {
    char text[ClipMgtFieldSize];
    snprintf(text, sizeof text, "%s", name);
    ClipMgtMsgBuffer[0] = '\0';
    try {
      callback(text);
    } catch (const ErrorUnwind& e) {
      return e.number == 0 ? "abort" : e.number == ClipMgtErrorNumber ? ClipMgtMsgBuffer : "error " + std::to_string(e.number);
    }
    return "";
  }
  // The archive device made a file in the test's folder, to be formatted as `name`; its path.
  std::string fileArchive(const char* name) {
    ClipMgtDevice = ClipMgtContext::KIND_FILE;
    ClipMgtArchiveContext.deviceKind = ClipMgtDevice;
    const std::string path = dir.path + "/archive";
    snprintf(ClipMgtFileDevicePath, sizeof ClipMgtFileDevicePath, "%s", path.c_str());
    snprintf(ClipMgtArchiveNameText, sizeof ClipMgtArchiveNameText, "%s", name);
    return path;
  }
  // The named library made current (a new one is appended).
  static void library(const char* name) {
    resetDevice(ClipMgtLibraryContext);
    for (int i = 0; i < ClipMgtNbLibraries; ++i)
      if (std::strcmp(ClipMgtLibraries[i].name, name) == 0) {
        ClipMgtCurrentLibrary = i;
        return;
      }
    clipMgtAddLibrary(name);
  }
  // The current library's catalogue as "name/class" children, opened afresh from its file.
  static std::string catalogue() {
    resetDevice(ClipMgtLibraryContext);
    if (checkCatalog(ClipMgtLibraryContext) != 0) return "no catalogue";
    CatalogEntry* c = ClipMgtLibraryContext.archiveManager->getCatalog();
    std::string s;
    for (int32_t i = 0; i < c->getNbEntries(); ++i)
      s += std::string(s.empty() ? "" : " ") + c->getEntry(i)->getDisplayName();
    resetDevice(ClipMgtLibraryContext);
    return s;
  }
  bool exists(const std::string& name) const {
    struct stat st;
    return stat((clips + "/" + name).c_str(), &st) == 0;
  }
  // Saves the clip on `reel` into the current library under `name`, answering `answer`
  // should the name be taken.
  std::string saveAs(int16_t reel, const char* name, int32_t answer = ANSWER_ADD) {
    script().picks.push_back(reel);
    const std::string r = pick("ClipMgtSaveToLibrary");
    if (r != "") return "pick: " + r;
    script().answers.push_back(answer);
    const std::string t = typed(clipMgtSaveNamed, name);
    script().answers.clear();
    return t;
  }
  // The list's item number of the entry shown on line `line` of the current display.
  int32_t lineItem(ArchiveEntry* entry) const {
    DisplayManager* d = ClipMgtCurrentContext->display;
    for (int32_t i = 0; d && i < d->getNbEntries(); ++i)
      if (d->getLine(i)->entry == entry) return d->getLine(i)->itemNumber;
    return -1;
  }

  int32_t standard = 0;
  ClipMgtMenuInteraction saved;
  MenuItemRecord item{};
};

TEST_F(ClipMgtMenuTest, TheTableHoldsItsRowsInOrder) {
  int n = 0;
  for (MenuFunctionRecord* r = clipMgtMenuFunctions; r->Kind != MENU_END; ++r, ++n)
    EXPECT_EQ(std::string(r->Name).rfind("ClipMgt", 0), 0u) << r->Name;
  EXPECT_EQ(n, 63);
  EXPECT_STREQ(clipMgtMenuFunctions[0].Name, "ClipMgtEnter");
  EXPECT_STREQ(clipMgtMenuFunctions[62].Name, "ClipMgtProjectSelectionMenuOn");
  for (int column = 0; column <= 8; ++column) {
    static const char* const names[] = {"Background", "SelectedFlag", "Slate", "Info", "Name",
                                        "Description", "CreationDate", "Pop", "Outline"};
    MenuFunctionRecord* r = row(("ClipMgtEntry" + std::string(names[column])).c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Value, column);
    EXPECT_NE(r->Display, nullptr);
    EXPECT_EQ(r->Pick == nullptr, column == 8) << "the outline is drawn only";
  }
}

TEST_F(ClipMgtMenuTest, ANamedSaveSettlesATakenNameAsAnswered) {
  video("shot", 2, 1);
  video("shot", 3, 2);
  video("other", 1, 3);
  video("shot", 1, 4);
  video("shot", 1, 5);
  library("Project 1");
  EXPECT_EQ(saveAs(1, "shot"), "");
  EXPECT_TRUE(exists("Project_1.library"));
  EXPECT_STREQ(MessageBackgroundBuffer, "Clip shot successfully saved.");
  EXPECT_EQ(catalogue(), "shot");
  EXPECT_TRUE(script().asked.empty()) << "a new name asks nothing";

  EXPECT_EQ(saveAs(1, "shot"), "");
  EXPECT_EQ(catalogue(), "shot") << "the same clip again is added without asking";
  EXPECT_TRUE(script().asked.empty());

  // Other clips of that name, on reels 2, 4 and 5; a replace takes out both entries named so.
  struct Case {
    int16_t reel;
    int32_t answer;
    const char* result;
    const char* catalogue;
  };
  for (const Case& c : {Case{2, ANSWER_NONE, "", "shot"}, Case{2, ANSWER_ADD, "", "shot shot"},
                        Case{4, ANSWER_REPLACE, "", "shot"}, Case{5, ANSWER_RENAME, "abort", "shot"}}) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    script().asked.clear();
    EXPECT_EQ(saveAs(c.reel, "shot", c.answer), c.result);
    ASSERT_EQ(script().asked.size(), 1u);
    EXPECT_EQ(script().asked[0], "Clip shot already exists.");
    EXPECT_EQ(ClipMgtAddOrReplaceOn, 0);
    EXPECT_EQ(catalogue(), c.catalogue);
    if (c.answer == ANSWER_RENAME) {
      ASSERT_NE(ClipMgtPendingEntry, nullptr) << "the entry waits for its new name";
      EXPECT_EQ(typed(clipMgtSaveNamed, "take 2"), "");
      EXPECT_EQ(ClipMgtPendingEntry, nullptr);
      EXPECT_EQ(catalogue(), "shot take 2");
    } else {
      EXPECT_EQ(ClipMgtPendingEntry, nullptr);
    }
  }
  EXPECT_EQ(ClipMgtLibraryContext.device, nullptr) << "the library is closed after every save";

  EXPECT_EQ(pick("ClipMgtSaveToLibrary"), "abort") << "no clip picked";
  script().picks.push_back(3);
  EXPECT_EQ(pick("ClipMgtSaveToLibrary"), "");
  EXPECT_STREQ(ClipMgtNameEditText, "other") << "the entry's name is offered";
  EXPECT_EQ(pick("ClipMgtSaveNameAbort"), "");
  EXPECT_EQ(ClipMgtPendingEntry, nullptr);
  EXPECT_EQ(catalogue(), "shot take 2");
}

TEST_F(ClipMgtMenuTest, TheSaveQuestionBuildsWholeLibrariesAndThePartition) {
  video("a", 2, 1);
  video("b", 1, 2);
  library("Lib");
  EXPECT_EQ(saveAs(1, "a"), "");
  library("Default");
  EXPECT_EQ(saveAs(2, "b"), "");

  // The library "Lib" saved whole into the default library.
  library("Lib");
  ClipMgtLibraryContext.saveMode = SAVE_LIBRARY;
  script().answers.push_back(ANSWER_ADD);
  EXPECT_EQ(pick("ClipMgtSaveModeLibrary"), "abort");
  ASSERT_EQ(script().asked.size(), 1u);
  EXPECT_EQ(script().asked[0], "Save current clip library?");
  EXPECT_EQ(ClipMgtLibraryContext.saveMode, SAVE_CLIP) << "the standing mode is back";
  EXPECT_EQ(ClipMgtSaveOn, 0);
  ASSERT_NE(ClipMgtPendingEntry, nullptr);
  EXPECT_TRUE(ClipMgtPendingEntry->isA(ClassIdCatalogEntry));
  EXPECT_STREQ(ClipMgtNameEditText, "Lib");
  ClipMgtCurrentLibrary = 0;
  EXPECT_EQ(typed(clipMgtSaveNamed, "Lib"), "");
  EXPECT_EQ(catalogue(), "Lib b");

  // Any answer but yes drops the entry.
  ClipMgtLibraryContext.saveMode = SAVE_DESKTOP;
  script().answers.push_back(ANSWER_NONE);
  EXPECT_EQ(pick("ClipMgtSaveModeLibrary"), "abort");
  EXPECT_EQ(script().asked.back(), "Save current desktop?");
  EXPECT_EQ(ClipMgtPendingEntry, nullptr);

  ArchiveEntry* partition = clipMgtCreateEntry(SAVE_PARTITION, nullptr, -1);
  ASSERT_NE(partition, nullptr);
  partition->ref();
  char host[256] = "";
  gethostname(host, sizeof host);
  const std::string name = std::string(host).substr(0, 64) + " : clips";
  EXPECT_EQ(partition->getDisplayName(), name);
  auto* collection = static_cast<CollectionEntry*>(partition);
  ASSERT_EQ(collection->getNbEntries(), 3) << "the desktop and both libraries";
  EXPECT_STREQ(collection->getEntry(1)->getName(), "Default");
  EXPECT_STREQ(collection->getEntry(2)->getName(), "Lib");
  EXPECT_EQ(ClipMgtCurrentLibrary, 0) << "the current library is put back";
  partition->unref();

  ClipMgtLibraryContext.saveMode = SAVE_REEL;
  EXPECT_EQ(pick("ClipMgtSaveModeLibrary"), "");
  EXPECT_EQ(ClipMgtLibraryContext.standingSaveMode, SAVE_REEL);
  EXPECT_EQ(clipMgtCreateEntry(7, nullptr, -1), nullptr);
}

TEST_F(ClipMgtMenuTest, ALibraryLoadsOntoTheReelOfTheItemWithItsFrames) {
  MoVSource* source = video("shot", 3, 1);
  const std::vector<int32_t> frames = framesOf(source);
  std::vector<std::vector<uint8_t>> pictures;
  for (int32_t f : frames) pictures.push_back(read(f));
  library("Project 1");
  ASSERT_EQ(saveAs(1, "shot"), "");

  EXPECT_EQ(pick("ClipMgtLoadFromLibrary", 3), "");
  EXPECT_EQ(ClipMgtLoadReel, 3);
  EXPECT_EQ(ClipMgtLoadPosition, -1);
  ASSERT_EQ(script().absorbed.size(), 1u) << "the clip segment files are taken in first";
  EXPECT_EQ(script().absorbed[0], clips + "/Project_1.library");
  ASSERT_NE(ClipMgtLibraryContext.display, nullptr);
  CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
  ArchiveEntry* entry = catalog->getEntry(0);
  const int32_t number = lineItem(entry);
  ASSERT_EQ(number, 0) << "the first tile";
  EXPECT_EQ(pick("ClipMgtEntryName", number), "");
  EXPECT_EQ(entry->selected, 1);
  EXPECT_EQ(pick("ClipMgtLoadOnDesktopProcess", 0), "");
  ASSERT_EQ(Reel[3].ClipCount, 1);
  EXPECT_STREQ(Clip[3][0]->Name, "shot");
  ASSERT_EQ(Clip[3][0]->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(read(Clip[3][0]->Frame[i].No), pictures[size_t(i)]) << i;
  EXPECT_EQ(ClipMgtLibraryContext.device, nullptr);

  // Clearing first erases the destination reel.
  EXPECT_EQ(pick("ClipMgtLoadFromLibrary", 3), "");
  ClipMgtLibraryContext.archiveManager->getCatalog()->getEntry(0)->setSelectedFlag(1, 0);
  script().confirms.push_back(1);
  EXPECT_EQ(pick("ClipMgtLoadOnDesktopProcess", 1), "");
  EXPECT_EQ(script().asked.back(), "Clear before loading?");
  EXPECT_EQ(Reel[3].ClipCount, 1);

  EXPECT_EQ(pick("ClipMgtLoadFromArchive", 3), "abort") << "the archive asks for a destination: none";
}

// A library whose entry names frames this partition does not have as pictures (one past its
// end, as a larger store would have stored it, and one of its data frames) restores a clip of
// the same length that is black there, and every frame of it reads.
TEST_F(ClipMgtMenuTest, ALibraryClipOfFramesNotInThePartitionRestoresBlackThere) {
  MoVSource* source = video("shot", 4, 0);
  ClipRecord* rec = source->getClipStructPtr(nullptr, nullptr);
  for (int32_t i : {1, 2}) decFrameRef(rec->Frame[i].No);
  rec->Frame[1].No = FramesTotal + 5;
  rec->Frame[2].No = 3;
  const std::vector<int32_t> frames = framesOf(source);
  testing::internal::CaptureStderr();
  clipMgtSaveClipToLibrary(source);
  clearDesktop();
  ClipMgtClipServer->unregisterAll();
  const std::string opened = pick("ClipMgtLoadFromLibrary", 1);
  if (opened == "") {
    ClipMgtLibraryContext.archiveManager->getCatalog()->setSelectedFlag(1, 0);
    EXPECT_EQ(pick("ClipMgtLoadOnDesktopProcess", 0), "");
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(opened, "");
  EXPECT_NE(err.find("frame " + std::to_string(FramesTotal + 5) + " is not a picture frame"), std::string::npos) << err;
  ASSERT_EQ(Reel[1].ClipCount, 1);
  EXPECT_EQ(framesOf(Clip[1][0]->SoftClip),
            (std::vector<int32_t>{frames[0], FrameBlack, FrameBlack, frames[3]}));
  std::vector<uint8_t> buffer(FrameTransferSize());
  for (int32_t i = 0; i < Clip[1][0]->Frames; ++i)
    EXPECT_EQ(ReadVideoFrame(buffer.data(), Clip[1][0]->Frame[i].No), 0) << i;
  EXPECT_EQ(getFrameRef(frames[0]), 2) << "the library's and the restored clip's";
}

TEST_F(ClipMgtMenuTest, AnEmptiedLibraryGoesWithItsFileButDefaultStays) {
  video("shot", 2, 1);
  library("Lib");
  ASSERT_EQ(saveAs(1, "shot"), "");
  ClipMgtCurrentLibrary = 0;
  ASSERT_EQ(saveAs(1, "shot"), "");
  ASSERT_TRUE(exists("Lib.library"));
  ASSERT_TRUE(exists(".library"));

  for (int index : {1, 0}) {
    SCOPED_TRACE(index);
    resetDevice(ClipMgtLibraryContext);
    ClipMgtCurrentLibrary = index;
    EXPECT_EQ(pick("ClipMgtRemoveFromLibrary"), "");
    CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
    catalog->setSelectedFlag(1, 0);
    script().confirms.push_back(0);
    EXPECT_EQ(pick("ClipMgtRemoveProcess"), "");
    EXPECT_EQ(script().asked.back(), "Remove all selected entries?");
    EXPECT_EQ(ClipMgtLibraryContext.archiveManager->getCatalog()->getNbEntries(), 1) << "refused: nothing goes";
    EXPECT_EQ(pick("ClipMgtRemoveProcess"), "");
    if (index == 1) {
      EXPECT_FALSE(exists("Lib.library"));
      EXPECT_EQ(ClipMgtNbLibraries, 1);
      EXPECT_EQ(ClipMgtCurrentLibrary, 0);
    } else {
      EXPECT_EQ(catalogue(), "");
      EXPECT_TRUE(exists(".library")) << "the default library is kept";
      EXPECT_EQ(ClipMgtNbLibraries, 1);
    }
  }
}

TEST_F(ClipMgtMenuTest, RenamingALibraryMovesItsFileAndDefaultIsRefused) {
  video("shot", 2, 1);
  library("Lib");
  ASSERT_EQ(saveAs(1, "shot"), "");
  library("Other");
  ASSERT_EQ(saveAs(1, "shot"), "");

  struct Case {
    int index;
    const char* name;
    const char* result;
    const char* file;
  };
  for (const Case& c : {Case{0, "Mine", "CANNOT RENAME DEFAULT CLIP LIBRARY.", ".library"},
                        Case{1, "Other", "CLIP LIBRARY ALREADY EXISTS.", "Lib.library"},
                        Case{1, "///", "", "Lib.library"}, Case{1, "Best takes", "", "Best_takes.library"}}) {
    SCOPED_TRACE(c.name);
    resetDevice(ClipMgtLibraryContext);
    ClipMgtCurrentLibrary = c.index;
    ASSERT_EQ(pick("ClipMgtRemoveFromLibrary"), "");
    CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
    KeyboardStatus = 4;
    std::string r = pick("ClipMgtEntryName", lineItem(catalog));
    KeyboardStatus = 0;
    if (c.index == 0) {
      EXPECT_EQ(r, c.result);
      EXPECT_TRUE(exists(c.file));
      continue;
    }
    ASSERT_EQ(r, "");
    EXPECT_EQ(ClipMgtRenameTarget, catalog);
    EXPECT_EQ(std::string(ClipMgtNameEditText), ClipMgtLibraries[c.index].name);
    EXPECT_EQ(typed(ClipMgtNameEditField.Change, c.name), c.result);
    EXPECT_TRUE(exists(c.file));
  }
  EXPECT_FALSE(exists("Lib.library"));
  EXPECT_STREQ(ClipMgtLibraries[1].name, "Best takes");
  ClipMgtCurrentLibrary = 1;
  EXPECT_EQ(catalogue(), "shot") << "the renamed file is the library";
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_STREQ(ClipMgtLibraryContext.archiveManager->getCatalog()->getName(), "Best takes");
}

// "a b" and "a_b" name one file, a_b.library: a name that would take another library's file is
// refused whether it renames a library, names a new one or comes from an archive, and the
// other library's file is left as it was. The other library was typed as "a_b", and is listed
// as "a b" once the clip directory has been read again, as at start-up.
TEST_F(ClipMgtMenuTest, NamesOfOneFileAreOneLibrary) {
  // Renames the current library as a Ctrl-pick on its catalogue and the name typed do.
  auto renameCurrent = [this](const char* name) {
    resetDevice(ClipMgtLibraryContext);
    if (pick("ClipMgtRemoveFromLibrary") != "") return std::string("no catalogue");
    KeyboardStatus = 4;
    const std::string r = pick("ClipMgtEntryName", lineItem(ClipMgtLibraryContext.archiveManager->getCatalog()));
    KeyboardStatus = 0;
    return r != "" ? r : typed(ClipMgtNameEditField.Change, name);
  };
  enum Action { RENAME, NEW, OPEN };
  struct Case {
    const char* what;
    bool rescan;
    Action action;
    const char* name;
  };
  video("kept", 2, 1);
  video("shot", 2, 2);
  for (const Case& c : {Case{"rename onto a listed library", true, RENAME, "a_b"},
                        Case{"rename onto a typed library", false, RENAME, "a b"},
                        Case{"new library", true, NEW, "a_b"},
                        Case{"library of an archive", true, OPEN, "a_b"}}) {
    SCOPED_TRACE(c.what);
    resetDevice(ClipMgtLibraryContext);
    clipMgtResetClipLibraries(clips.c_str());
    clipMgtInit(2);
    ASSERT_EQ(typed(clipMgtNewLibraryName, "a_b"), "");
    ASSERT_EQ(saveAs(1, "kept"), "");
    library("Lib");
    ASSERT_EQ(saveAs(2, "shot"), "");
    if (c.rescan) clipMgtInit(2);
    const std::string shown = c.rescan ? "a b" : "a_b";
    int other = -1, lib = -1;
    for (int i = 0; i < ClipMgtNbLibraries; ++i) {
      if (ClipMgtLibraries[i].name == shown) other = i;
      if (ClipMgtLibraries[i].name == std::string("Lib")) lib = i;
    }
    ASSERT_GT(other, 0);
    ASSERT_GT(lib, 0);
    const int count = ClipMgtNbLibraries;

    resetDevice(ClipMgtLibraryContext);
    ClipMgtCurrentLibrary = lib;
    if (c.action == RENAME) {
      EXPECT_EQ(renameCurrent(c.name), "CLIP LIBRARY ALREADY EXISTS.");
      EXPECT_STREQ(ClipMgtLibraries[lib].name, "Lib");
      EXPECT_TRUE(exists("Lib.library"));
      ClipMgtCurrentLibrary = lib;
      EXPECT_EQ(catalogue(), "shot");
    } else if (c.action == NEW) {
      EXPECT_EQ(typed(clipMgtNewLibraryName, c.name), "CLIP LIBRARY ALREADY EXISTS.");
      EXPECT_EQ(ClipMgtCurrentLibrary, other) << "the library of that file is made current";
    } else {
      EXPECT_NE(clipMgtOpenLibrary(c.name), nullptr);
      EXPECT_EQ(ClipMgtCurrentLibrary, other) << "the archive's library fills the one of that file";
    }
    EXPECT_EQ(ClipMgtNbLibraries, count);
    EXPECT_EQ(ClipMgtLibraries[other].name, shown);
    ClipMgtCurrentLibrary = other;
    EXPECT_EQ(catalogue(), "kept") << "the other library's file is untouched";
    ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
    EXPECT_STREQ(ClipMgtLibraryContext.archiveManager->getCatalog()->getName(), "a_b");
    resetDevice(ClipMgtLibraryContext);
  }

  // A file of the new name that no library lists is not replaced either: the library keeps
  // its name and its file, and its catalogue its name.
  resetDevice(ClipMgtLibraryContext);
  clipMgtResetClipLibraries(clips.c_str());
  clipMgtInit(2);
  library("Lib");
  ASSERT_EQ(saveAs(2, "shot"), "");
  const std::string stray = clips + "/x_y.library";
  FILE* f = fopen(stray.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("stray", f);
  fclose(f);
  EXPECT_EQ(renameCurrent("x y"), "CLIP LIBRARY ALREADY EXISTS.");
  EXPECT_STREQ(ClipMgtLibraries[ClipMgtCurrentLibrary].name, "Lib");
  EXPECT_STREQ(clipMgtLibraryPath(), (clips + "/Lib.library").c_str());
  char text[8] = "";
  f = fopen(stray.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(fgets(text, sizeof text, f), nullptr);
  fclose(f);
  EXPECT_STREQ(text, "stray");
  EXPECT_EQ(catalogue(), "shot");
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_STREQ(ClipMgtLibraryContext.archiveManager->getCatalog()->getName(), "Lib");
}

// A name whose library file could not be named (the clip directory leaves room for
// "/Lib.library" and a short name, not for a long one) is refused as it is renamed, named
// anew or comes from an archive, with the table, the current library and its file as they
// were; a short name is taken. The clip directory is made exactly 1000 characters long under
// the scratch folder, whatever that folder's length.
TEST_F(ClipMgtMenuTest, ANameWhoseFileCannotBeNamedIsRefusedBeforeAnythingChanges) {
  std::string dir = clips;
  const size_t want = 1000;
  ASSERT_LT(dir.size() + 2, want);
  while (dir.size() < want) {
    // Folders of at most 200 characters, the last one never empty.
    const size_t rest = want - dir.size();
    dir += "/" + std::string(rest > 201 ? std::min<size_t>(200, rest - 3) : rest - 1, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
  }
  ASSERT_EQ(dir.size(), want);
  const std::string longName(40, 'n');
  ASSERT_GE(want + 1 + longName.size() + 8, size_t(LibraryPathSize));
  const auto there = [&dir](const std::string& file) {
    struct stat st;
    return stat((dir + "/" + file).c_str(), &st) == 0;
  };
  enum Action { RENAME, NEW, OPEN };
  struct Case {
    Action action;
    std::string name;
    const char* result;
    const char* file;  // the library file of the name taken, null when refused
  };
  video("shot", 2, 1);
  for (const Case& c : {Case{RENAME, longName, "error 372", nullptr}, Case{NEW, longName, "error 372", nullptr},
                        Case{OPEN, longName, "error 372", nullptr}, Case{RENAME, "Short one", "", "Short_one.library"},
                        Case{NEW, "Short one", "", nullptr}, Case{OPEN, "Short one", "", "Short_one.library"}}) {
    SCOPED_TRACE(std::to_string(c.action) + " " + c.name);
    resetDevice(ClipMgtLibraryContext);
    clipMgtResetClipLibraries(ClipDirectory);
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", dir.c_str());
    clipMgtInit(2);
    library("Lib");
    ASSERT_EQ(saveAs(1, "shot"), "");
    const int lib = ClipMgtCurrentLibrary;
    const int count = ClipMgtNbLibraries;
    std::string r;
    if (c.action == RENAME) {
      resetDevice(ClipMgtLibraryContext);
      ASSERT_EQ(pick("ClipMgtRemoveFromLibrary"), "");
      KeyboardStatus = 4;
      r = pick("ClipMgtEntryName", lineItem(ClipMgtLibraryContext.archiveManager->getCatalog()));
      KeyboardStatus = 0;
      ASSERT_EQ(r, "");
      r = typed(ClipMgtNameEditField.Change, c.name.c_str());
    } else if (c.action == NEW) {
      r = typed(clipMgtNewLibraryName, c.name.c_str());
    } else {
      r = jumpErrorOf([&] { EXPECT_NE(clipMgtOpenLibrary(c.name.c_str()), nullptr); });
    }
    EXPECT_EQ(r, c.result);
    if (*c.result == '\0') {
      EXPECT_EQ(ClipMgtNbLibraries, count + (c.action != RENAME));
      if (c.file) {
        EXPECT_TRUE(there(c.file));
      }
      resetDevice(ClipMgtLibraryContext);
      continue;
    }
    EXPECT_EQ(ClipMgtNbLibraries, count) << "a library whose file cannot be named is not listed";
    EXPECT_EQ(ClipMgtCurrentLibrary, lib);
    EXPECT_STREQ(ClipMgtLibraries[lib].name, "Lib");
    // The library opens as it was, and its file, read again as at start-up, names it "Lib".
    std::string path, shown, named;
    EXPECT_EQ(jumpErrorOf([&] {
                path = clipMgtLibraryPath();
                shown = catalogue();
                clipMgtInit(2);
                ClipMgtCurrentLibrary = clipMgtFindLibrary("Lib");
                if (ClipMgtCurrentLibrary > 0 && checkCatalog(ClipMgtLibraryContext) == 0)
                  named = ClipMgtLibraryContext.archiveManager->getCatalog()->getName();
              }),
              "");
    EXPECT_EQ(path, dir + "/Lib.library");
    EXPECT_EQ(shown, "shot");
    EXPECT_EQ(named, "Lib");
    resetDevice(ClipMgtLibraryContext);
  }
}

TEST_F(ClipMgtMenuTest, PicksSelectAndOpenEntries) {
  video("a", 2, 1);
  video("b", 2, 1);
  library("Lib");
  ASSERT_EQ(saveAs(1, "a"), "");
  ASSERT_EQ(pick("ClipMgtSaveReelToLibrary", 1), "");
  ASSERT_EQ(typed(clipMgtSaveNamed, "reel"), "");
  ASSERT_EQ(pick("ClipMgtRemoveFromLibrary"), "");
  CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
  ASSERT_EQ(catalog->getNbEntries(), 2);
  ArchiveEntry* reel = catalog->getEntry(0);  // reels sort before clips
  ASSERT_TRUE(reel->isA(ClassIdReelEntry));
  auto* reelEntry = static_cast<CollectionEntry*>(reel);
  ASSERT_EQ(reelEntry->getNbEntries(), 2);

  EXPECT_EQ(pick("ClipMgtEntryPop", lineItem(reel)), "");
  EXPECT_EQ(reel->expanded, 1);
  EXPECT_GE(lineItem(reelEntry->getEntry(1)), 0) << "the reel's clips are shown";
  EXPECT_EQ(pick("ClipMgtEntryInfo", lineItem(reel)), "");
  EXPECT_EQ(reelEntry->getEntry(0)->selected, 1) << "selection reaches the children";
  KeyboardStatus = 1;
  EXPECT_EQ(pick("ClipMgtEntryInfo", lineItem(reelEntry->getEntry(1))), "");
  KeyboardStatus = 0;
  EXPECT_EQ(reelEntry->getEntry(1)->selected, 0);
  EXPECT_EQ(reelEntry->getEntry(0)->selected, 1) << "with Ctrl the entry alone";
  EXPECT_EQ(pick("ClipMgtEntryName", 99), "") << "an item bound to no line does nothing";

  EXPECT_EQ(pick("ClipMgtSelectAll"), "");
  EXPECT_EQ(catalog->selected, 0);
  EXPECT_EQ(catalog->getEntry(1)->selected, 1);
  EXPECT_EQ(pick("ClipMgtUnselectAll"), "");
  EXPECT_EQ(catalog->getEntry(1)->selected, 0);
  EXPECT_EQ(pick("ClipMgtCollapseAll"), "");
  EXPECT_EQ(reel->expanded, 0);
  EXPECT_EQ(catalog->expanded, 1);
  EXPECT_EQ(pick("ClipMgtExpandAll"), "");
  EXPECT_EQ(reel->expanded, 1);
  EXPECT_EQ(reelEntry->getEntry(0)->expanded, 0) << "clips stay closed";

  ClipMgtDisplayMode = 0;
  EXPECT_EQ(pick("ClipMgtDisplayMode"), "");
  EXPECT_EQ(ClipMgtLibraryContext.display->getDisplayMode(), 0);
  EXPECT_EQ(lineItem(reelEntry->getEntry(0)), 102) << "a clip is a line in list mode";
}

TEST_F(ClipMgtMenuTest, LibraryTitlesOfferNewWhileThereIsRoom) {
  MenuItemRecord plain{}, withNew{};
  plain.Function = row("ClipMgtProjectSelection");
  withNew.Function = row("ClipMgtProjectSelectionWithNew");
  auto show = [](MenuItemRecord& it) {
    MenuItem = &it;
    MenuFunction = it.Function;
    it.Function->Display();
    MenuItem = nullptr;
    MenuFunction = nullptr;
  };
  clipMgtAddLibrary("Lib");
  show(plain);
  show(withNew);
  EXPECT_EQ(plain.TitleCount, 2);
  ASSERT_EQ(withNew.TitleCount, 3);
  EXPECT_STREQ(withNew.Titles[2], "<new>");
  EXPECT_EQ(withNew.TitleCurrent, 1) << "the current library";

  while (ClipMgtNbLibraries < ClipMgtMaxLibraries - 1) clipMgtAddLibrary(("L" + std::to_string(ClipMgtNbLibraries)).c_str());
  show(withNew);
  EXPECT_EQ(withNew.TitleCount, 100) << "99 libraries and <new>";
  clipMgtAddLibrary("last");
  show(withNew);
  EXPECT_EQ(withNew.TitleCount, 100) << "no <new> with 100 libraries";
  EXPECT_STRNE(withNew.Titles[99], "<new>");

  // A library picked takes in its clip segment files; "<new>" asks for a name.
  clipMgtDropLibraryTitles();
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  ClipMgtCurrentLibrary = 1;
  EXPECT_EQ(pick("ClipMgtProjectSelectionWithNew"), "");
  ASSERT_EQ(script().absorbed.size(), 1u);
  EXPECT_EQ(script().absorbed[0], clips + "/Lib.library");
  ClipMgtCurrentLibrary = ClipMgtNbLibraries;
  EXPECT_EQ(pick("ClipMgtProjectSelectionWithNew"), "");
  EXPECT_EQ(ClipMgtCurrentLibrary, 0);
  EXPECT_EQ(KeyboardAddress, &ClipMgtNewLibraryField);
  KeyboardEditAbort();
}

// The device row offers video tape only with its board; a configured kind it does not offer
// falls back to the file, and the archive context then opens the file too, not the deck.
TEST_F(ClipMgtMenuTest, TheDeviceRowAndTheArchiveOpenOneKind) {
  static bool offered;
  ClipMgtInteraction.videoTapeOffered = [] { return offered; };
  constexpr int32_t File = ClipMgtContext::KIND_FILE, Vtr = ClipMgtContext::KIND_VTR, Tape = ClipMgtContext::KIND_TAPE;
  struct Case {
    int32_t kind;
    bool offered;
    int32_t shown;
    const char* title;
  } cases[] = {{Vtr, false, File, "Device : File"}, {Vtr, true, Vtr, "Device : VTR"},
               {Tape, false, Tape, "Device : Tape"}, {File, true, File, "Device : File"}};
  const int32_t keptDevice = ClipMgtDevice, keptKind = ClipMgtArchiveContext.deviceKind;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ClipMgtDevice = ClipMgtArchiveContext.deviceKind = c.kind;
    offered = c.offered;
    MenuItemRecord it{};
    it.Function = row("ClipMgtDeviceIndex");
    MenuItem = &it;
    MenuFunction = it.Function;
    it.Function->Display();
    MenuItem = nullptr;
    MenuFunction = nullptr;
    ASSERT_GE(it.TitleCurrent, 0);
    EXPECT_STREQ(it.Titles[it.TitleCurrent], c.title);
    EXPECT_EQ(ClipMgtDevice, c.shown);
    EXPECT_EQ(ClipMgtArchiveContext.deviceKind, c.shown);
    MenuClearPopup(&it);
  }
  ClipMgtDevice = keptDevice;
  ClipMgtArchiveContext.deviceKind = keptKind;
}

TEST_F(ClipMgtMenuTest, ScrollGeometry) {
  struct Slider {
    int lines, first, last, y, height;
  };
  for (const Slider& c : {Slider{0, 0, 0, 300, 600}, Slider{10, 0, 9, 300, 600}, Slider{100, 0, 9, 840, 60},
                          Slider{100, 90, 99, 300, 60}, Slider{100, 95, 120, 300, 156}}) {
    SCOPED_TRACE(c.lines);
    int y = -1, h = -1;
    clipMgtSliderBox(300, 600, c.lines, c.first, c.last, &y, &h);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(h, c.height);
    EXPECT_GE(y, 300);
    EXPECT_LE(y + h, 900);
  }
  struct Click {
    int pointerY, lines, shown, first;
  };
  for (const Click& c : {Click{899, 100, 10, 0}, Click{600, 100, 10, 44}, Click{0, 100, 10, 94}, Click{600, 0, 0, 0}})
    EXPECT_EQ(clipMgtScrollLine(899, 600, c.pointerY, c.lines, c.shown), c.first) << c.pointerY;

  // Without a list shown, a click or a drag changes nothing.
  EXPECT_EQ(pick("ClipMgtScrollbarSlider"), "");
  EXPECT_EQ(pick("ClipMgtScrollbar"), "");
}

TEST_F(ClipMgtMenuTest, AnArchiveOfLibraryCataloguesFillsLibrariesOfTheirNames) {
  video("a", 2, 1);
  video("b", 1, 2);
  library("Lib");
  ASSERT_EQ(saveAs(1, "a"), "");
  library("Default");
  ASSERT_EQ(saveAs(2, "b"), "");

  // The partition saved into an archive file.
  const std::string archive = fileArchive("Backup");
  EXPECT_EQ(pick("ClipMgtFormatArchive"), "");
  EXPECT_EQ(script().asked.back(), "Warning! All data will be lost. Continue?");
  ClipMgtArchiveContext.saveMode = SAVE_PARTITION;
  script().answers.push_back(ANSWER_ADD);
  EXPECT_EQ(pick("ClipMgtSaveModeArchiving"), "abort");
  ASSERT_EQ(typed(clipMgtSaveNamed, "All"), "");
  resetDevice(ClipMgtArchiveContext);

  // The libraries lost, then loaded back from the archive.
  clearDesktop();
  clipMgtResetClipLibraries(clips.c_str());
  clipMgtInit(2);
  ASSERT_EQ(ClipMgtNbLibraries, 1);
  script().picks.push_back(4);
  EXPECT_EQ(pick("ClipMgtLoadFromArchive"), "");
  EXPECT_EQ(ClipMgtLoadReel, 4);
  EXPECT_TRUE(script().absorbed.empty()) << "an archive takes in no clip segment file";
  CatalogEntry* catalog = ClipMgtArchiveContext.archiveManager->getCatalog();
  ASSERT_EQ(catalog->getNbEntries(), 1);
  ArchiveEntry* partition = catalog->getEntry(0);
  EXPECT_STREQ(partition->getName(), "All");
  partition->setSelectedFlag(1, 0);
  EXPECT_EQ(pick("ClipMgtLoadOnDesktopProcess", 0), "");
  ASSERT_EQ(ClipMgtNbLibraries, 2);
  EXPECT_STREQ(ClipMgtLibraries[1].name, "Lib");
  EXPECT_TRUE(exists("Lib.library"));
  EXPECT_EQ(ClipMgtCurrentLibrary, 0);
  EXPECT_EQ(catalogue(), "b");
  ClipMgtCurrentLibrary = 1;
  EXPECT_EQ(catalogue(), "a");
}

// A library saved whole inside another ("Save : library") and loaded back from it fills the
// library of its name, after emptying it when the load clears first; the library loaded from
// keeps the copy.
TEST_F(ClipMgtMenuTest, ALibrarySavedInALibraryFillsTheLibraryOfItsName) {
  struct Case {
    const char* what;
    int32_t clear;
    bool emptied;     // Lib's entries removed after the save
    const char* lib;  // Lib after the load
  };
  for (const Case& c : {Case{"load into the emptied library", 0, true, "a"},
                        Case{"clear and load over a later entry", 1, false, "a"}}) {
    SCOPED_TRACE(c.what);
    clearDesktop();
    ClipMgtClipServer->unregisterAll();
    resetDevice(ClipMgtLibraryContext);
    clipMgtResetClipLibraries(clips.c_str());
    clipMgtInit(2);
    MoVSource* a = video("a", 2, 1);
    const std::vector<int32_t> frames = framesOf(a);
    video("b", 1, 2);
    video("c", 1, 4);
    library("Lib");
    ASSERT_EQ(saveAs(1, "a"), "");
    library("Default");
    ASSERT_EQ(saveAs(2, "b"), "");
    library("Lib");
    ClipMgtLibraryContext.saveMode = SAVE_LIBRARY;
    script().answers.push_back(ANSWER_ADD);
    ASSERT_EQ(pick("ClipMgtSaveModeLibrary"), "abort");
    ClipMgtCurrentLibrary = 0;
    ASSERT_EQ(typed(clipMgtSaveNamed, "Lib"), "");
    ASSERT_EQ(catalogue(), "Lib b");
    library("Lib");
    if (c.emptied) {
      ASSERT_EQ(pick("ClipMgtRemoveFromLibrary"), "");
      ClipMgtLibraryContext.archiveManager->getCatalog()->setSelectedFlag(1, 0);
      ClipMgtCurrentLibrary = 0;  // Default stays: Lib is not removed with its file
      ASSERT_EQ(pick("ClipMgtRemoveProcess"), "");
      ASSERT_EQ(pick("ClipMgtRemoveExit"), "");
      ClipMgtCurrentLibrary = 1;
      ASSERT_EQ(catalogue(), "");
    } else {
      ASSERT_EQ(saveAs(4, "c"), "");
      ASSERT_EQ(catalogue(), "a c");
    }
    clearDesktop();
    ClipMgtClipServer->unregisterAll();

    ClipMgtCurrentLibrary = 0;
    ASSERT_EQ(pick("ClipMgtLoadFromLibrary", 3), "");
    CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
    for (int32_t i = 0; i < catalog->getNbEntries(); ++i)
      if (catalog->getEntry(i)->isA(ClassIdCatalogEntry)) catalog->getEntry(i)->setSelectedFlag(1, 0);
    script().confirms.push_back(1);
    EXPECT_EQ(pick("ClipMgtLoadOnDesktopProcess", c.clear), "");
    EXPECT_EQ(ClipMgtCurrentLibrary, 0);
    EXPECT_EQ(ClipMgtLibraryContext.device, nullptr);
    EXPECT_EQ(catalogue(), "Lib b") << "the library loaded from keeps its copy";
    ClipMgtCurrentLibrary = 1;
    EXPECT_EQ(catalogue(), c.lib);
    ClipMgtClipServer->unregisterAll();
    for (int32_t f : frames) EXPECT_EQ(getFrameRef(f), 2) << "Lib's entry and Default's copy";
  }
}

// A library saved whole inside itself cannot be loaded back into itself: the load is refused
// before the reel or the library change.
TEST_F(ClipMgtMenuTest, ALibrarySavedInsideItselfIsNotLoadedIntoItself) {
  video("b", 1, 2);
  library("Default");
  ASSERT_EQ(saveAs(2, "b"), "");
  ClipMgtLibraryContext.saveMode = SAVE_LIBRARY;
  script().answers.push_back(ANSWER_ADD);
  ASSERT_EQ(pick("ClipMgtSaveModeLibrary"), "abort");
  ASSERT_EQ(typed(clipMgtSaveNamed, "Default"), "");
  ASSERT_EQ(catalogue(), "Default b");
  for (int32_t clear : {0, 1}) {
    SCOPED_TRACE(clear);
    ASSERT_EQ(pick("ClipMgtLoadFromLibrary", 2), "");
    CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
    catalog->setSelectedFlag(1, 0);
    script().confirms.push_back(1);
    EXPECT_EQ(pick("ClipMgtLoadOnDesktopProcess", clear), "CANNOT LOAD CLIP LIBRARY Default INTO ITSELF.");
    EXPECT_EQ(Reel[2].ClipCount, 1) << "the reel is not cleared";
    EXPECT_EQ(catalogue(), "Default b");
    EXPECT_EQ(ClipMgtNbLibraries, 1);
  }
}

// Each save-mode row saves into its own page's context, whichever context the last page left
// current.
TEST_F(ClipMgtMenuTest, ASaveModeRowSavesIntoItsOwnContext) {
  video("a", 2, 1);
  library("Default");
  fileArchive("Backup");
  ASSERT_EQ(pick("ClipMgtFormatArchive"), "");
  auto archived = [] {
    resetDevice(ClipMgtArchiveContext);
    if (checkCatalog(ClipMgtArchiveContext) != 0) return std::string("no catalogue");
    const std::string s = names(ClipMgtArchiveContext.archiveManager->getCatalog());
    resetDevice(ClipMgtArchiveContext);
    return s;
  };
  struct Case {
    const char* row;
    ClipMgtContext* before;  // current when the row is picked
    const char* library;
    const char* archive;
  };
  for (const Case& c : {Case{"ClipMgtSaveModeLibrary", &ClipMgtArchiveContext, "L", ""},
                        Case{"ClipMgtSaveModeArchiving", &ClipMgtLibraryContext, "L", "A"}}) {
    SCOPED_TRACE(c.row);
    ClipMgtCurrentContext = c.before;
    ClipMgtLibraryContext.saveMode = ClipMgtArchiveContext.saveMode = SAVE_DESKTOP;
    script().answers.push_back(ANSWER_ADD);
    EXPECT_EQ(pick(c.row), "abort");
    EXPECT_EQ(typed(clipMgtSaveNamed, c.before == &ClipMgtArchiveContext ? "L" : "A"), "");
    EXPECT_EQ(catalogue(), c.library);
    EXPECT_EQ(archived(), c.archive);
  }
}

// A named save into an archive file whose catalogue is being browsed: the list is laid out
// again over the catalogue the save leaves, so that no line stays bound to an entry a replace
// took out, and the saved entry has a line of its own.
TEST_F(ClipMgtMenuTest, ASaveIntoABrowsedArchiveListsTheCatalogueItLeaves) {
  video("shot", 2, 1);
  video("shot", 3, 2);
  library("Default");
  fileArchive("Backup");
  struct Case {
    int32_t answer;   // to "Clip shot already exists."
    int32_t entries;  // in the catalogue after the second save
  };
  for (const Case& c : {Case{ANSWER_ADD, 2}, Case{ANSWER_REPLACE, 1}}) {
    SCOPED_TRACE("answer " + std::to_string(c.answer));
    ASSERT_EQ(pick("ClipMgtFormatArchive"), "");
    script().picks.push_back(1);
    ASSERT_EQ(pick("ClipMgtSaveToArchive"), "");
    ASSERT_EQ(typed(clipMgtSaveNamed, "shot"), "");
    ASSERT_EQ(pick("ClipMgtRemoveFromArchive"), "");
    CatalogEntry* catalog = ClipMgtArchiveContext.archiveManager->getCatalog();
    ASSERT_EQ(catalog->getNbEntries(), 1);
    const int32_t firstLine = lineItem(catalog->getEntry(0));
    ASSERT_GE(firstLine, 0);

    script().picks.push_back(2);
    ASSERT_EQ(pick("ClipMgtSaveToArchive"), "");
    script().answers.push_back(c.answer);
    ASSERT_EQ(typed(clipMgtSaveNamed, "shot"), "");
    ASSERT_EQ(script().asked.back(), "Clip shot already exists.");
    ASSERT_EQ(ClipMgtArchiveContext.archiveManager->getCatalog(), catalog);
    ASSERT_EQ(catalog->getNbEntries(), c.entries);
    std::vector<ArchiveEntry*> tree;
    catalog->traverse(
        ArchiveEntry::TRAV_ALL,
        [](ArchiveEntry* e, void* t, int) { static_cast<std::vector<ArchiveEntry*>*>(t)->push_back(e); }, &tree,
        0);
    DisplayManager* d = ClipMgtArchiveContext.display;
    ASSERT_NE(d, nullptr) << "the list is still up";
    for (int32_t i = 0; i < d->getNbEntries(); ++i)
      ASSERT_NE(std::find(tree.begin(), tree.end(), d->getLine(i)->entry), tree.end())
          << "line " << i << " is bound to an entry outside the catalogue";
    ArchiveEntry* saved = catalog->getEntry(c.entries - 1);
    EXPECT_GE(lineItem(saved), 0) << "the saved entry is listed";

    // The first line picks the catalogue's first entry: the one kept, or the one replacing it.
    EXPECT_EQ(pick("ClipMgtEntryName", firstLine), "");
    EXPECT_EQ(catalog->getEntry(0)->selected, 1);
    resetDevice(ClipMgtArchiveContext);
  }
}

// A library change that reaches the file only when the page is left (a remove, an entry's
// new name), or a library's new name, written while the disk is full: the failure is shown,
// and the library keeps its file as it was.
enum class Change { REMOVE, REMOVE_ALL, RENAME_ENTRY, RENAME_LIBRARY };
struct FailedClose {
  const char* what;
  Change change;
  const char* closer;  // the row that writes the library back
};
void PrintTo(const FailedClose& c, std::ostream* os) { *os << c.what; }
// One case a test, each in a fresh clip directory of its own.
class ClipMgtFailedCloseTest : public ClipMgtMenuTest, public testing::WithParamInterface<FailedClose> {};

TEST_P(ClipMgtFailedCloseTest, IsShownAndTheFileKeepsTheLibrary) {
  const FailedClose& c = GetParam();
  video("kept", 1, 1);
  video("gone", 1, 2);
  ASSERT_EQ(saveAs(1, "kept"), "") << "Default, which the library pick opens";
  library("Lib");
  ASSERT_EQ(saveAs(1, "kept"), "");
  ASSERT_EQ(saveAs(2, "gone"), "");
  // The library alone holds the clips: the names shown are those its file gives.
  clearDesktop();
  ClipMgtClipServer->unregisterAll();
  ASSERT_EQ(pick("ClipMgtRemoveFromLibrary"), "");
  CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
  ArchiveEntry* gone = nullptr;
  for (int32_t i = 0; i < catalog->getNbEntries(); ++i)
    if (std::string(catalog->getEntry(i)->getDisplayName()) == "gone") gone = catalog->getEntry(i);
  ASSERT_NE(gone, nullptr);
  if (c.change == Change::REMOVE) {
    ASSERT_EQ(pick("ClipMgtEntryName", lineItem(gone)), "");
    ASSERT_EQ(pick("ClipMgtRemoveProcess"), "");
    ASSERT_EQ(names(ClipMgtLibraryContext.archiveManager->getCatalog()), "kept");
  } else if (c.change == Change::REMOVE_ALL) {
    ASSERT_EQ(pick("ClipMgtEntryName", lineItem(catalog)), "");
  } else {
    KeyboardStatus = 4;
    ASSERT_EQ(pick("ClipMgtEntryName", lineItem(c.change == Change::RENAME_ENTRY ? gone : catalog)), "");
    KeyboardStatus = 0;
  }
  std::string r;
  {
    FileSizeLimit full(1024);
    if (c.change == Change::RENAME_LIBRARY) {
      r = typed(ClipMgtNameEditField.Change, "Best");
    } else {
      if (c.change == Change::RENAME_ENTRY) {
        ASSERT_EQ(typed(ClipMgtNameEditField.Change, "renamed"), "");
      }
      if (c.closer == std::string("ClipMgtProjectSelection")) ClipMgtCurrentLibrary = 0;
      r = pick(c.closer);
    }
  }
  const std::string written = c.change == Change::RENAME_LIBRARY ? "Best" : "Lib";
  EXPECT_EQ(r, "COULD NOT UPDATE TABLE OF CONTENTS OF " + written + ".");
  EXPECT_TRUE(exists("Lib.library"));
  EXPECT_FALSE(exists("Best.library"));
  EXPECT_STREQ(ClipMgtLibraries[1].name, "Lib");
  ClipMgtClipServer->unregisterAll();
  ClipMgtCurrentLibrary = 1;
  EXPECT_EQ(catalogue(), "gone kept") << "the file holds the library as it was";
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_STREQ(ClipMgtLibraryContext.archiveManager->getCatalog()->getName(), "Lib");
  resetDevice(ClipMgtLibraryContext);
}

INSTANTIATE_TEST_SUITE_P(
    Closers, ClipMgtFailedCloseTest,
    testing::Values(FailedClose{"remove, Back", Change::REMOVE, "ClipMgtRemoveExit"},
                    FailedClose{"entry renamed, Back", Change::RENAME_ENTRY, "ClipMgtLoadExit"},
                    FailedClose{"entry renamed, Back from the copy page", Change::RENAME_ENTRY,
                                "ClipMgtSaveFromLibraryExit"},
                    FailedClose{"remove, another library picked", Change::REMOVE, "ClipMgtProjectSelection"},
                    FailedClose{"library renamed", Change::RENAME_LIBRARY, nullptr},
                    FailedClose{"every entry removed, the library with them", Change::REMOVE_ALL,
                                "ClipMgtRemoveProcess"}));

TEST_F(ClipMgtMenuTest, FindBringsALibraryClipToAPickedReel) {
  MoVSource* kept = video("kept", 2, 1);
  library("Lib");
  ASSERT_EQ(saveAs(1, "kept"), "");
  (void)kept;
  ClipDelete(1, 0);
  ClipMgtClipServer->unregisterAll();

  EXPECT_EQ(typed(clipMgtFindAndShow, ""), "");
  EXPECT_EQ(typed(clipMgtFindAndShow, "nowhere"), "CANNOT FIND CLIP nowhere.");
  script().picks.push_back(-1);
  EXPECT_EQ(typed(clipMgtFindAndShow, "kept"), "abort") << "no destination picked";
  script().picks.push_back(6);
  EXPECT_EQ(typed(clipMgtFindAndShow, "kept"), "");
  ASSERT_EQ(Reel[6].ClipCount, 1);
  EXPECT_STREQ(Clip[6][0]->Name, "kept");
  EXPECT_STREQ(MessageBackgroundBuffer, "Clip kept found on reel 7 .");
  EXPECT_EQ(typed(clipMgtFindAndShow, "kept"), "") << "a clip on a reel is shown where it is";
  EXPECT_STREQ(MessageBackgroundBuffer, "Clip kept found on reel 7 .");
}

// Find onto a picked reel that cannot take another clip: the error reaches the operator, and
// the found clip holds nothing once the library lets go of it; with room, Find places it.
TEST_F(ClipMgtMenuTest, FindOntoAFullReelLeavesTheFoundClipHoldingNothing) {
  video("kept", 2, 1);
  library("Lib");
  ASSERT_EQ(saveAs(1, "kept"), "");
  ClipDelete(1, 0);
  ClipMgtClipServer->unregisterAll();
  const std::vector<int32_t> before = counts();
  const int16_t hidden = Reel[ReelHidden].ClipCount;
  while (Reel[6].ClipCount < ReelClipLimit) ReelDoAllocateClip(6, 0, -1);
  script().picks.push_back(6);
  EXPECT_EQ(typed(clipMgtFindAndShow, "kept"), "error 322");
  EXPECT_EQ(Reel[6].ClipCount, ReelClipLimit);
  while (Reel[6].ClipCount) ClipDoDelete(6, int16_t(Reel[6].ClipCount - 1));
  ClipMgtClipServer->unregisterAll();
  EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden) << "the found clip goes with the library's hold";
  EXPECT_EQ(counts(), before) << "no frame is held";
  // A reference left on the found clip would keep it on the hidden reel for good, where the
  // fixture's clearing would never end: it is dropped here, the failure already reported.
  while (Reel[ReelHidden].ClipCount > hidden) {
    ClipStruct* stray = Clip[ReelHidden][Reel[ReelHidden].ClipCount - 1];
    if (stray->SoftClip) stray->SoftClip->unref();
    else ClipDoDelete(ReelHidden, int16_t(Reel[ReelHidden].ClipCount - 1));
  }
  script().picks.push_back(6);
  EXPECT_EQ(typed(clipMgtFindAndShow, "kept"), "");
  ASSERT_EQ(Reel[6].ClipCount, 1);
  EXPECT_STREQ(Clip[6][0]->Name, "kept");
  EXPECT_EQ(Clip[6][0]->Frames, 2);
}

// "Find" typed while a save waits for the clip to save: the found library clip goes where the
// Find's own destination press says, and the save's pick goes on waiting for its clip. A press
// off the reels then abandons the save; it never names the clip the destination press hit.
// The presses come through the wait's event check, as the reel and keyboard deliver them.
struct FindInASavePick {
  static inline int16_t destinationClip = -1;  // the Find's press on reel 7: a clip, -1 after them
  static inline bool pressClip = false;        // the next press: reel 2's clip, else off the reels
  static inline bool typed = false;
  static inline int checks = 0;
  static void press() {
    ReProcessX = ReProcessY = 0;
    ReProcess = 1;
  }
  static void events() {
    if (++checks > 8) {
      ADD_FAILURE() << "the pick does not end";
      ErrorAbort();
    }
    if (ReelSelectFlag) {
      SelectedReel = 6, SelectedClip = destinationClip, SelectedFrame = 0;
      ReelSelectFlag = 0;
      press();
    } else if (!typed) {
      typed = true;
      char name[] = "kept";
      clipMgtFindAndShow(name);  // the name typed into the field, ended with Enter
    } else {
      if (pressClip) {
        SelectedReel = 1, SelectedClip = 0, SelectedFrame = 0;
        ClipSelectFlag = 0;
      }
      press();
    }
  }
};

TEST_F(ClipMgtMenuTest, FindTypedDuringASavePickLeavesThatPickItsOwn) {
  struct Case {
    const char* what;
    int16_t destinationClip;
    bool pressClip;
    const char* saved;  // the clip the save then names; nullptr: the save is abandoned
  };
  const Case cases[] = {
      {"destination on a clip, then a press off the reels", 0, false, nullptr},
      {"destination after the clips, then a press off the reels", -1, false, nullptr},
      {"destination on a clip, then the clip to save", 0, true, "plate"},
      {"destination after the clips, then the clip to save", -1, true, "plate"},
  };
  video("kept", 2, 1);
  library("Lib");
  ASSERT_EQ(saveAs(1, "kept"), "");
  ClipMgtInteraction.pick = saved.pick;
  ShellNeighbours.QueueCheck = FindInASavePick::events;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDesktop();
    ClipMgtClipServer->unregisterAll();
    video("plate", 2, 1);
    video("other", 2, 6);
    FindInASavePick::destinationClip = c.destinationClip;
    FindInASavePick::pressClip = c.pressClip;
    FindInASavePick::typed = false;
    FindInASavePick::checks = 0;
    MessageBackgroundBuffer[0] = '\0';

    EXPECT_EQ(pick("ClipMgtSaveToLibrary"), c.saved ? "" : "abort");
    EXPECT_TRUE(FindInASavePick::typed);
    EXPECT_EQ(ClipSelectFlag, 0);
    EXPECT_EQ(ReelSelectFlag, 0);
    EXPECT_STREQ(MessageBackgroundBuffer, "Clip kept found on reel 7 .");
    ASSERT_EQ(Reel[6].ClipCount, 2);
    EXPECT_STREQ(Clip[6][0]->Name, "other");
    EXPECT_STREQ(Clip[6][1]->Name, "kept");
    if (c.saved) {
      ASSERT_NE(ClipMgtPendingEntry, nullptr);
      EXPECT_STREQ(ClipMgtPendingEntry->getName(), c.saved);
    } else {
      EXPECT_EQ(ClipMgtPendingEntry, nullptr) << "named " << ClipMgtPendingEntry->getName();
    }
    clipMgtDropPending();
  }
  ShellNeighbours.QueueCheck = nullptr;
  ReProcess = 0;
}

// Find over a library copy that cannot be loaded: its segment is written back without its
// frame table, which the reader accepts and the load refuses.
TEST_F(ClipMgtMenuTest, FindNamesOnlyAReelThatHoldsTheClip) {
  struct Case {
    const char* what;
    bool olderGoodCopy;  // an older "kept" in library "A", searched after "B"
    bool damaged;        // the newest "kept" (library "B") cannot be loaded
  };
  const Case cases[] = {
      {"one good copy", false, false},
      {"one copy, damaged", false, true},
      {"an older good copy and a newer damaged one", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDesktop();
    clipMgtResetClipLibraries(clips.c_str());
    if (c.olderGoodCopy) {
      video("kept", 2, 1, 1000);
      library("A");
      ASSERT_EQ(saveAs(1, "kept"), "");
      ClipDelete(1, 0);
    }
    video("kept", 3, 1, 2000);
    library("B");
    ASSERT_EQ(saveAs(1, "kept"), "");
    ClipDelete(1, 0);
    if (c.damaged) {
      resetDevice(ClipMgtLibraryContext);
      ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
      auto* e = static_cast<ClipEntry*>(ClipMgtLibraryContext.archiveManager->getCatalog()->getEntry(0));
      ASSERT_NE(e->segment, nullptr);
      e->segment->devData->unref();
      e->segment->devData = nullptr;
      e->segment->touch();
      e->touch();
      ASSERT_TRUE(ClipMgtLibraryContext.archiveManager->updateCatalog().success);
      resetDevice(ClipMgtLibraryContext);
    }
    ClipMgtClipServer->unregisterAll();
    const std::vector<int32_t> before = counts();

    MessageBackgroundBuffer[0] = '\0';
    script().picks.push_back(6);
    const std::string r = typed(clipMgtFindAndShow, "kept");
    script().picks.clear();
    if (!c.damaged) {
      EXPECT_EQ(r, "");
      EXPECT_STREQ(MessageBackgroundBuffer, "Clip kept found on reel 7 .");
      ASSERT_EQ(Reel[6].ClipCount, 1);
      EXPECT_STREQ(Clip[6][0]->Name, "kept");
    } else {
      EXPECT_EQ(r, "CANNOT FIND CLIP kept.");
      EXPECT_STREQ(MessageBackgroundBuffer, "") << "no reel is named";
      for (int16_t reel = 0; reel < ReelCount; ++reel) EXPECT_EQ(Reel[reel].ClipCount, 0) << "reel " << reel;
      EXPECT_EQ(counts(), before) << "no frame is held";
    }
    resetDevice(ClipMgtLibraryContext);
    ClipMgtClipServer->unregisterAll();
  }
}

TEST_F(ClipMgtMenuTest, LeavingAsksToCloseAnOpenArchive) {
  const std::string archive = fileArchive("Tape one");
  script().confirms.push_back(0);
  EXPECT_EQ(pick("ClipMgtFormatArchive"), "");
  struct stat st;
  EXPECT_NE(stat(archive.c_str(), &st), 0) << "refused: nothing is made";
  EXPECT_EQ(pick("ClipMgtFormatArchive"), "");
  ASSERT_EQ(checkCatalog(ClipMgtArchiveContext), 0);
  script().asked.clear();
  script().confirms.push_back(0);
  EXPECT_EQ(pick("ClipMgtExit"), "");
  ASSERT_EQ(script().asked.size(), 1u);
  EXPECT_EQ(script().asked[0], "Close Tape one and exit?");
  EXPECT_NE(ClipMgtArchiveContext.device, nullptr) << "refused: the archive stays open";
  EXPECT_EQ(pick("ClipMgtExit"), "");
  EXPECT_EQ(ClipMgtArchiveContext.device, nullptr);
  script().asked.clear();
  EXPECT_EQ(pick("ClipMgtExit"), "");
  EXPECT_TRUE(script().asked.empty()) << "nothing open: nothing asked";
}

// The desktop's Undo row swaps the saved desktop in, except with the first held key (Ctrl).
TEST_F(ClipMgtMenuTest, UndoWithCtrlHeldLeavesTheDesktop) {
  auto names = [] {
    std::string s;
    for (int16_t r = 0; r < ReelDesktopCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c) s += std::to_string(r) + ":" + Clip[r][c]->Name + " ";
    return s;
  };
  video("saved", 2, 1);
  clipMgtSaveDesktop();
  clearDesktop();
  video("present", 1, 3);
  KeyboardStatus = 1;
  EXPECT_EQ(pick("ClipMgtUndoDesktop"), "");
  EXPECT_EQ(names(), "3:present ") << "Ctrl held: nothing is undone";
  KeyboardStatus = 0;
  EXPECT_EQ(pick("ClipMgtUndoDesktop"), "");
  EXPECT_EQ(names(), "1:saved ");
}

}  // namespace
