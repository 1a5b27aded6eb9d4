// Clip libraries in the real zelko, headless with replay scripts: three colour-frame clips of
// one name are saved into a new library "Project 1" and the taken name is answered with add,
// replace and rename; the library is browsed in both list modes and an entry is loaded onto
// the third reel. A library is renamed with its file, renaming "Default" is refused, a clip
// kept only in libraries is found, and emptied libraries go with their files but "Default".
// A library saved whole into an archive file comes back from it as a library of its name, and
// a clip kept only in a library loads onto a reel with the source's frames.
#include <gtest/gtest.h>

#include <array>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

// A pop-up choice: pressed at the row, dragged to `y`, released there.
std::string Choose(int x, int fromY, int y) {
  const std::string from = "move " + std::to_string(x) + " " + std::to_string(fromY) + "\n";
  const std::string to = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  return from + "idle\n" + "press LEFTMOUSE\nidle\n" + "move " + std::to_string(x) + " " + std::to_string(fromY + 5) + "\n" +
         to + to + to + "release LEFTMOUSE\nidle\n";
}

std::string Shot(const fs::path& file) { return "move 20 1000\nidle\nscreenshot " + file.string() + "\nidle\n"; }

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.clipmgt) and the three reels across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40);
const std::string ToProcessing = ToDesktop + Click(535, 197);
const std::string Frames3 = Tap(1160, 187) + "key 3\\r\nidle\n";
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
const std::string BackFromProcessing = Click(1160, 37);
const std::string ToClipLibraries = Click(335, 157);
const std::string NewLibrary = Choose(190, 117, 151);  // "Default", then "<new>" above it
const std::string Save = Click(655, 117), Load = Click(135, 157);
const std::string Add = Click(135, 207), Replace = Click(335, 207), Rename = Click(535, 207);
const std::string Named = "key \\eshot\\r\nidle\n";
const std::string View = Click(135, 157), LoadSelected = Click(455, 117);

class ClipLibMenusRun : public ProgramRun {};

TEST_F(ClipLibMenusRun, SavesIntoANewLibraryAnswersTakenNamesAndLoadsOntoTheThirdReel) {
  const fs::path tiles = dir_ / "tiles.png", list = dir_ / "list.png", saved = dir_ / "saved.png",
                 loaded = dir_ / "loaded.png";
  const std::string script =
      "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrame + Reel1 + ColorFrame +
      Reel2 + BackFromProcessing + ToClipLibraries +
      // A new library, named as typed.
      NewLibrary + "key Project 1\\r\nidle\n" +
      // The clip of reel 1 saved under its own name, then the other two of that name.
      Save + Reel0 + Shot(dir_ / "naming.png") + Named + Save + Reel1 + Named + Add + Save + Reel2 + Named + Replace +
      // The first clip again: renamed.
      Save + Reel0 + Named + Rename + "key \\etake 2\\r\nidle\n" + Shot(saved) +
      // Loaded onto the third reel: the destination, the list, an entry picked, Load.
      Load + Reel2 + Shot(tiles) + View + Shot(list) + Click(400, 922) + LoadSelected + "idle\n" + Shot(loaded) +
      Click(1160, 37) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const fs::path library = home_ / "clips/zelko0/Main/Project_1.library";
  ASSERT_TRUE(fs::exists(library)) << log;
  // The first save asks nothing; each later one of that name asks, and is settled as answered.
  size_t at = log.find("Clip shot successfully saved.");
  ASSERT_NE(at, std::string::npos) << log;
  for (const char* answer : {"[Add]\tClipMgtAddOption(1)", "Clip shot successfully saved.",
                             "[Replace]\tClipMgtAddOption(2)", "Clip shot successfully saved.",
                             "[Rename]\tClipMgtAddOption(3)", "Clip take 2 successfully saved."}) {
    at = log.find(answer, at);
    ASSERT_NE(at, std::string::npos) << answer << "\n" << log;
  }
  const std::string bytes = ReadFile(library);
  EXPECT_NE(bytes.find("take 2"), std::string::npos);
  ASSERT_TRUE(fs::exists(tiles)) << log;
  ASSERT_TRUE(fs::exists(list)) << log;
  // "take 2" is the clip of the first reel: loaded onto the third, it leaves the first (y 800
  // to 950) and joins the third (y 400 to 550); the second (y 600 to 750) is as it was.
  ShotPair s;
  ASSERT_TRUE(ReadShotPair(saved, loaded, s));
  auto band = [&](const std::vector<uint8_t>& p, int y0, int y1) {
    return std::vector<uint8_t>(p.begin() + size_t(s.h - y1) * size_t(s.w) * 4, p.begin() + size_t(s.h - y0) * size_t(s.w) * 4);
  };
  EXPECT_NE(band(s.before, 800, 950), band(s.after, 800, 950));
  EXPECT_EQ(band(s.before, 600, 750), band(s.after, 600, 750));
  EXPECT_NE(band(s.before, 400, 550), band(s.after, 400, 550));
}


// The list's root line (the catalogue) stands at y 985: its name from x 275, its selected flag
// at x 235 to 253.
const std::string RemovePage = Click(335, 157), RootName = Click(400, 997), RootFlag = Click(244, 997);
const std::string AltRootName = "press LEFTALTKEY\nidle\n" + RootName + "release LEFTALTKEY\nidle\n";
const std::string RemoveSelected = Click(455, 117), Confirm = Click(950, 37), PageBack = Click(1160, 37);
const std::string UndoDesktop = Click(1055, 117), Find = Click(840, 157);

TEST_F(ClipLibMenusRun, RenamesEmptiesAndFindsInLibraries) {
  const fs::path renamed = dir_ / "renamed.png", found = dir_ / "found.png";
  const std::string script =
      "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + BackFromProcessing + ToClipLibraries +
      // The clip saved into "Default"; renaming "Default" is refused.
      Save + Reel0 + "key \\ekept\\r\nidle\n" + RemovePage + AltRootName + PageBack +
      // The clip saved into a new library "Lib A", which is renamed "Lib B" from its catalogue's line.
      NewLibrary + "key Lib A\\r\nidle\n" + Save + Reel0 + "key \\ekept\\r\nidle\n" + RemovePage + AltRootName +
      "key \\eLib B\\r\nidle\n" + Shot(renamed) + PageBack +
      // The desktop swapped back to the one saved before the clip was made: the clip is found
      // in a library, comes onto reel 18 and is moved to the second reel.
      UndoDesktop + Find + "key kept\\r\nidle\n" + Reel1 + Shot(found) +
      // "Lib B" emptied whole goes with its file; "Default" emptied stays.
      RemovePage + RootFlag + RemoveSelected + Confirm + RemovePage + RootFlag + RemoveSelected + Confirm + PageBack +
      Click(1160, 37) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const fs::path clips = home_ / "clips/zelko0/Main";
  EXPECT_FALSE(fs::exists(clips / "Lib_A.library")) << log;
  EXPECT_FALSE(fs::exists(clips / "Lib_B.library")) << "emptied: deleted with its file\n" << log;
  EXPECT_TRUE(fs::exists(clips / ".library")) << "the default library stays";
  EXPECT_NE(log.find("CANNOT RENAME DEFAULT CLIP LIBRARY."), std::string::npos) << log;
  EXPECT_NE(log.find("Clip kept found on reel 2 ."), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(renamed)) << log;
  ASSERT_TRUE(fs::exists(found)) << log;
  // The find ends back on the clip-library page, with the clip on the second reel.
  const std::string pages = log.substr(log.find("[Find "));
  EXPECT_EQ(pages.find("\tDesktop\n"), std::string::npos) << log;
}

// The archive page: the device chosen from its pop-up, the archive file's path typed into its
// row, the archive's name, Format and its confirmation, the save mode "Save : library" (the
// fourth title of the pop-up, drawn upwards from the item), its question, and the load.
// A value row's pick reaches the log after its action; the save modes that save at once end
// their action by unwinding, so the log holds no line for that pop-up's choice: the question
// that follows it is the sign that the choice was taken.
const std::string ToArchive = Click(535, 157), DeviceFile = Choose(135, 117, 83), ArchiveFile = Click(650, 117);
const std::string ArchiveName = Click(240, 157), Format = Click(135, 197), SaveLibrary = Choose(535, 197, 300);
const std::string SaveYes = Click(135, 277), ArchiveLoad = Click(935, 197), SelectAll = Click(735, 157);
const std::string LoadOnDesktop = Click(455, 117);

// The pixel (x, y) (GL: up) of a screenshot.
std::array<uint8_t, 3> Pixel(const std::vector<uint8_t>& rgba, int w, int h, int x, int y) {
  const size_t at = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2]};
}
constexpr std::array<uint8_t, 3> Highlight = {230, 160, 40};

// The library "Lib A" is saved whole into an archive file and then removed with its file; a
// new start loads the whole archive onto the desktop: "Lib A" comes back as a library of its
// own, holding its clip.
TEST_F(ClipLibMenusRun, LoadsAnArchiveOfLibraryCataloguesIntoLibrariesOfTheirNames) {
  const fs::path archive = dir_ / "backup.arc", library = home_ / "clips/zelko0/Main/Lib_A.library";
  const fs::path selected = dir_ / "selected.png";
  const std::string device = ToArchive + DeviceFile + ArchiveFile + "key " + archive.string() + "\\r\nidle\n";
  Outcome run = Start({}, "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 +
                              BackFromProcessing + ToClipLibraries + NewLibrary + "key Lib A\\r\nidle\n" + Save +
                              Reel0 + "key \\ekept\\r\nidle\n" + device + ArchiveName + "key Backup\\r\nidle\n" +
                              Format + Confirm + SaveLibrary + SaveYes + "key \\eLib A\\r\nidle\n" +
                              PageBack + Confirm + RemovePage + RootFlag + RemoveSelected + Confirm +
                              Click(1160, 37) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string log = Log();
  EXPECT_NE(log.find("Clip library Lib A successfully saved."), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(archive)) << log;
  ASSERT_FALSE(fs::exists(library)) << "emptied: deleted with its file\n" << log;

  run = Start({}, "idle\n" + ToDesktop + ToClipLibraries + device + ArchiveLoad + Reel1 + SelectAll + Shot(selected) +
                      LoadOnDesktop + PageBack + Confirm + Click(1160, 37) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  log = Log();
  ASSERT_TRUE(fs::exists(library)) << "filled from the archive\n" << log;
  EXPECT_NE(ReadFile(library).find("kept"), std::string::npos);

  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(selected.string(), &pixels, &w, &h));
  // Select all: the catalogue "Backup" (line 0) stays unselected, the library "Lib A" under it
  // (line 1, one indent in) shows its selected flag lit.
  EXPECT_NE(Pixel(pixels, w, h, 244, 997), Highlight);
  EXPECT_EQ(Pixel(pixels, w, h, 282, 947), Highlight);
}

// A library saved into the open archive, then the program left at once by its exit hot key:
// the archive's catalogue is written on the way out, so the archive lists the library.
TEST_F(ClipLibMenusRun, LeavingByTheHotKeyWritesTheOpenArchivesCatalogue) {
  const fs::path archive = dir_ / "backup.arc";
  const std::string device = ToArchive + DeviceFile + ArchiveFile + "key " + archive.string() + "\\r\nidle\n";
  const Outcome run = Start({}, "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 +
                                    BackFromProcessing + ToClipLibraries + NewLibrary + "key Lib A\\r\nidle\n" +
                                    Save + Reel0 + "key \\ekept\\r\nidle\n" + device + ArchiveName +
                                    "key Backup\\r\nidle\n" + Format + Confirm + SaveLibrary + SaveYes +
                                    "key \\eLib A\\r\nidle\n" + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  ASSERT_NE(log.find("Clip library Lib A successfully saved."), std::string::npos) << log;
  const std::string catalogue = ReadFile(archive);
  EXPECT_NE(catalogue.find("Backup"), std::string::npos) << "formatted";
  EXPECT_NE(catalogue.find("Lib A"), std::string::npos) << "the saved library is listed";
  EXPECT_NE(catalogue.find("kept"), std::string::npos) << "with its clip";
}

// Two clips saved into a library, "gone" taken out on the remove page (removed, or "kept"
// alone kept) and the program left, by the page's own exit row first or at once by the exit
// hot key: a new start shows the library with "kept" alone. The removed clip's bytes stay in
// the file, so only a new start tells what its catalogue lists.
TEST_F(ClipLibMenusRun, LeavingByTheHotKeyWritesTheOpenLibrarysCatalogue) {
  // The tiles' selected flags: "gone" first, then "kept".
  const std::string PickGone = Click(255, 940), PickKept = Click(490, 940), KeepSelected = Click(655, 117);
  const std::string LibA = Choose(190, 117, 151);  // above "Default", under "<new>"
  // How many of the first two tiles show a picture (the clips' frames are bright noise).
  auto Tiles = [](const fs::path& shot) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!ReadPngRgba(shot.string(), &px, &w, &h)) return -1;
    int tiles = 0;
    for (int x0 : {250, 485}) {
      int bright = 0;
      for (int y = 775; y < 920; y++)
        for (int x = x0; x < x0 + 200; x++) {
          const auto p = Pixel(px, w, h, x, y);
          if (p[0] > 160 && p[1] > 160 && p[2] > 160) bright++;
        }
      if (bright > 1000) tiles++;
    }
    return tiles;
  };
  const struct Case {
    const char* name;
    std::string takeOut, leave;
  } cases[] = {
      {"removed_then_page_exit", PickGone + RemoveSelected + Confirm, PageBack + ExitHotKey},
      {"removed", PickGone + RemoveSelected + Confirm, ExitHotKey},
      {"kept_alone", PickKept + KeepSelected + Confirm, ExitHotKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_);
    fs::copy(fs::path(ZELKO_SOURCE_DIR) / "home", home_, fs::copy_options::recursive);
    const fs::path shot = dir_ / (std::string(c.name) + ".png");
    const Outcome run =
        Start({}, "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ColorFrame + Reel1 +
                      BackFromProcessing + ToClipLibraries + NewLibrary + "key Lib A\\r\nidle\n" + Save + Reel0 +
                      "key \\ekept\\r\nidle\n" + Save + Reel1 + "key \\egone\\r\nidle\n" + RemovePage +
                      c.takeOut + Shot(shot) + c.leave);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = Log();
    ASSERT_NE(log.find("Clip gone successfully saved."), std::string::npos) << log;
    ASSERT_TRUE(fs::exists(shot)) << log;
    const fs::path listed = dir_ / (std::string(c.name) + "_again.png");
    const Outcome again = Start({}, "idle\n" + ToDesktop + ToClipLibraries + LibA + RemovePage + Shot(listed) + PageBack +
                                        Click(1160, 37) + ExitHotKey);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Tiles(shot), 1) << "taken out on the page";
    EXPECT_EQ(Tiles(listed), 1) << "the library's file lists the removed clip still\n" << Log();
  }
}

// A clip kept only in its library: saved, then gone from the desktop with the desktop undone
// to the one before it was made, and loaded from the library onto the second reel. Its frames
// are those the library file lists: the reel (y 600 to 750) shows what the source's reel
// (y 800 to 950) showed.
TEST_F(ClipLibMenusRun, ALibraryClipLoadsOntoAReelWithTheSourcesFrames) {
  const fs::path source = dir_ / "source.png", undone = dir_ / "undone.png", loaded = dir_ / "loaded.png";
  const Outcome run =
      Start({}, "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + BackFromProcessing +
                    ToClipLibraries + Save + Reel0 + "key \\ekept\\r\nidle\n" + Shot(source) + UndoDesktop +
                    Shot(undone) + Load + Reel1 + RootFlag + LoadSelected + "idle\n" + Shot(loaded) +
                    Click(1160, 37) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  ASSERT_NE(log.find("Clip kept successfully saved."), std::string::npos) << log;
  std::vector<uint8_t> before, gone, after;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(source.string(), &before, &w, &h)) << log;
  ASSERT_TRUE(ReadPngRgba(undone.string(), &gone, &w, &h)) << log;
  ASSERT_TRUE(ReadPngRgba(loaded.string(), &after, &w, &h)) << log;
  auto band = [&](const std::vector<uint8_t>& p, int y0, int y1) {
    return std::vector<uint8_t>(p.begin() + size_t(h - y1) * size_t(w) * 4, p.begin() + size_t(h - y0) * size_t(w) * 4);
  };
  EXPECT_NE(band(gone, 800, 950), band(before, 800, 950)) << "the clip left the desktop";
  EXPECT_EQ(band(gone, 600, 750), band(before, 600, 750));
  EXPECT_EQ(band(after, 600, 750), band(before, 800, 950)) << "the source's frames";
}


// "Save current desktop?" stands in the message box while it waits; answered No, or Yes with
// the name then cancelled, it leaves the box of the page it was asked on.
TEST_F(ClipLibMenusRun, AnAnsweredSaveQuestionLeavesTheMessageBox) {
  const std::string SaveModeDesktop = Choose(455, 117, 185), Yes = Click(135, 207), No = Click(335, 207);
  const std::string CancelName = Click(955, 317);
  const struct Case {
    const char* name;
    std::string answer;
  } cases[] = {{"no", No}, {"yes_then_cancel", Yes + CancelName}};
  std::string script = "idle\n" + ToDesktop + ToClipLibraries;
  for (const Case& c : cases)
    script += SaveModeDesktop + Shot(dir_ / (std::string(c.name) + "_asked.png")) + c.answer +
              Shot(dir_ / (std::string(c.name) + ".png"));
  const Outcome run = Start({}, script + Click(1160, 37) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("[No]\tClipMgtAddOption(0)"), std::string::npos) << log;
  EXPECT_NE(log.find("[Yes]\tClipMgtAddOption(1)"), std::string::npos) << log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(MessageLetters(dir_ / (std::string(c.name) + "_asked.png")), 100u) << "the question is not shown";
    EXPECT_EQ(MessageLetters(dir_ / (std::string(c.name) + ".png")), 0u) << "the answered question stays";
  }
}

}  // namespace
