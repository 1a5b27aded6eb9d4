// The real zelko, started headless (off-screen drawing, no DISPLAY) on a fresh copy of the
// default home, driven by replay scripts as a user would drive it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/program/program_run.h"
#include "tests/support/error_text.h"
#include "tests/support/png.h"

namespace fs = std::filesystem;

namespace {

const std::string Banner =
    "\nZelko Visual Effects Workstation - Version 4.0.2\n"
    "Compositing, paint and effects on a digital frame store\n\n";

// The runs of this file: the fixture of program_run.h under its old name.
class Program : public ProgramRun {};

// Copies a file that is mostly holes (a frame-store volume) extent by extent, keeping its
// size and its holes.
void CopySparse(const fs::path& from, const fs::path& to) {
  const int in = open(from.c_str(), O_RDONLY);
  ASSERT_GE(in, 0) << from;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0) << to;
  const off_t size = lseek(in, 0, SEEK_END);
  std::vector<char> buffer(1 << 16);
  for (off_t at = lseek(in, 0, SEEK_DATA); at >= 0 && at < size;) {
    const off_t end = std::min(lseek(in, at, SEEK_HOLE), size);
    for (; at < end;) {
      const ssize_t n = pread(in, buffer.data(), size_t(std::min<off_t>(end - at, off_t(buffer.size()))), at);
      ASSERT_GT(n, 0) << from;
      ASSERT_EQ(pwrite(out, buffer.data(), size_t(n), at), n) << to;
      at += n;
    }
    at = lseek(in, end, SEEK_DATA);
  }
  ASSERT_EQ(ftruncate(out, size), 0) << to;
  close(in);
  close(out);
}

// Copies a home folder whose frame-store volume has been made: the volume stays sparse, the
// files keep their modes.
void CopyHome(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(e.path(), from);
    if (e.is_symlink()) fs::copy_symlink(e.path(), target);
    else if (e.is_directory()) fs::create_directories(target);
    else {
      CopySparse(e.path(), target);
      fs::permissions(target, e.status().permissions());
    }
  }
}

TEST_F(Program, BadOptionAmongGoodOnesPrintsTheUsageAndEndsWithOne) {
  Outcome run = Start({"-d", "-T", "200", "-q", "-k"}, "");
  EXPECT_EQ(run.status, 1);
  const std::string usage =
      "\nusage : " + std::string(ZELKO_BINARY_DIR) + "/zelko -[cdfiklmprvBCLP]\n\n"
      "    -c file\tconfiguration file\n"
      "    -d\t\tdebug ON\n"
      "    -f file\tmenu file\n"
      "    -i\t\tinitalise framestore partition\n"
      "    -k\t\tframe caching OFF\n"
      "    -l              log append\n"
      "    -m\t\tmouse pointer\n"
      "    -p\tn\texecute on n processors\n"
      "    -r\t\tinitalise reels\n"
      "    -v\t\tinitalise framestore volume\n"
      "    -B\t\tvideo output blanking OFF\n"
      "    -C\t\tcursor glyphs OFF\n"
      "    -F\t\tinstall fonts\n"
      "    -L              log OFF\n"
      "    -P n\tuse framestore partition n\n"
      "\n"
      "Error : Unknown option -q\n\n";
  EXPECT_EQ(run.out, Banner + usage);
  // Nothing was started: no log was written.
  EXPECT_FALSE(fs::exists(home_ / ".log"));
}

TEST_F(Program, WithoutHomeItEndsWithOne) {
  Outcome run = Start({}, "", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Banner);
  EXPECT_EQ(run.err, "ZELKO_HOME environment variable not defined.\n");
}

TEST_F(Program, ExitHotKeyEndsWithZeroAndLogsTheSession) {
  Outcome run = Start({}, "idle\n" + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind(Banner, 0), 0u) << run.out;
  EXPECT_NE(run.out.find("DATE       : "), std::string::npos);
  const std::string log = Log();
  EXPECT_NE(log.find("LOG START at "), std::string::npos) << log;
  EXPECT_NE(log.find("LOG END at "), std::string::npos) << log;
}

TEST_F(Program, WithoutConfigurationOnlyTheMenusRun) {
  UseProgramMenus();
  // The menus answer (a pick is logged), the modules never start, and the user leaves.
  Outcome run = Start({"-c", "missing"}, "idle\n" + Click(940, 40) + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("PROCESSORS"), std::string::npos) << run.out;
  EXPECT_NE(Log().find("\t[Debug]\tDebug(ON)\n"), std::string::npos) << Log();
}

TEST_F(Program, ExitRowAsksForConfirmation) {
  UseProgramMenus();
  Outcome run = Start({}, "idle\n" + Click(1160, 40) + Click(640, 40));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t exit = log.find("Main\n");
  ASSERT_NE(exit, std::string::npos) << log;
  const size_t pick = log.find("\t[Exit]\tExit\n", exit);
  const size_t confirm = log.find("\t[Confirm]\tConfirm(ON)\n", exit);
  const size_t end = log.find("LOG END at ");
  EXPECT_NE(pick, std::string::npos) << log;
  EXPECT_NE(confirm, std::string::npos) << log;
  EXPECT_LT(pick, confirm);
  EXPECT_LT(confirm, end);
  // The menu is logged once for both picks.
  EXPECT_EQ(log.find("Main\n", exit + 1), std::string::npos) << log;
}

TEST_F(Program, RefusedExitAbandonsAndTheProgramGoesOn) {
  UseProgramMenus();
  // A press beside the Confirm item refuses; the program runs on until the hot key.
  Outcome run = Start({}, "idle\n" + Click(1160, 40) + Click(300, 500) + Click(940, 40) + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t refused = log.find("Operation abandoned\n");
  ASSERT_NE(refused, std::string::npos) << log;
  const size_t later = log.find("\t[Debug]\tDebug(ON)\n", refused);
  EXPECT_NE(later, std::string::npos) << log;
  EXPECT_EQ(log.find("Confirm(ON)"), std::string::npos) << log;
}

TEST_F(Program, DebugHotKeyTogglesDebug) {
  UseProgramMenus();
  // Shift+D+Insert switches Debug on; the Debug row then switches it off again.
  const std::string toggle =
      "press LEFTSHIFTKEY\npress DKEY\npress INSERTKEY\nidle\nrelease INSERTKEY\n"
      "release DKEY\nrelease LEFTSHIFTKEY\nidle\n";
  Outcome run = Start({}, "idle\n" + toggle + Click(940, 40) + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(Log().find("\t[Debug]\tDebug(OFF)\n"), std::string::npos) << Log();
}

TEST_F(Program, PenPressureFromTheScriptPicks) {
  UseProgramMenus();
  // A script that sets a pressure drives a pen: a button press without pressure picks
  // nothing, a press with half pressure picks once.
  const std::string pen =
      "move 940 40\npressure 0.5\npress LEFTMOUSE\nidle\npressure 0\nrelease LEFTMOUSE\nidle\n";
  Outcome run = Start({}, "pressure 0\nidle\n" + Click(940, 40) + pen + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t on = log.find("\t[Debug]\tDebug(ON)\n");
  EXPECT_NE(on, std::string::npos) << log;
  EXPECT_EQ(log.find("\t[Debug]", on + 1), std::string::npos) << log;
}

// Every way out once the modules (the worker pool among them) are up, with two workers:
// the status of each path, and whether shut-down closed the log.
TEST_F(Program, EveryExitAfterStartUpEndsWithItsStatus) {
  const std::string logToggle =
      "press LEFTSHIFTKEY\npress LKEY\npress INSERTKEY\nidle\nrelease INSERTKEY\n"
      "release LKEY\nrelease LEFTSHIFTKEY\n";
  struct Case {
    const char* name;
    bool programMenus;
    std::vector<std::string> args;
    std::string script;
    int status;
    bool logEnd;
  };
  const Case cases[] = {
      {"exit hot key", false, {}, "idle\n" + ExitHotKey, 0, true},
      {"exit row, confirmed", true, {}, "idle\n" + Click(1160, 40) + Click(640, 40), 0, true},
      {"script ends while the program waits", false, {}, "idle\n", 3, false},
      // The log cannot be opened through a link: a fatal error, shown until Escape.
      {"fatal error after start-up", false, {"-L"},
       "idle\n" + logToggle + "press ESCKEY\nidle\n", 1, false},
      {"fatal error, the script ends while it is shown", false, {"-L"}, "idle\n" + logToggle,
       3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.programMenus) UseProgramMenus();
    const bool linkedLog = !c.args.empty();
    if (linkedLog) fs::create_symlink(dir_ / "elsewhere", home_ / ".log");
    std::vector<std::string> args = {"-p", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = Start(args, c.script);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    if (linkedLog) {
      EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    } else {
      EXPECT_NE(Log().find("LOG START at "), std::string::npos) << Log();
      EXPECT_EQ(Log().find("LOG END at ") != std::string::npos, c.logEnd) << Log();
    }
  }
}

// The desktop cannot be saved on the way out (a directory holds the name of its temporary):
// every way out shows the error and abandons the exit with the modules still open, so the
// program goes on (a pick is answered). The exit asked for again tries the save once more and
// then leaves, the failure reported, so a desktop that cannot be written never keeps the user
// in.
TEST_F(Program, AFailedDesktopSaveOnTheWayOutIsShownAndTheProgramGoesOn) {
  const std::string exitRow = Click(140, 40) + Click(640, 40);
  const std::string editorInsert = "press F9KEY\nrelease F9KEY\nidle\npress INSERTKEY\nidle\nrelease INSERTKEY\n";
  struct Case {
    const char* name;
    std::string leave;
  };
  const Case cases[] = {
      {"exit hot key", ExitHotKey + "release INSERTKEY\nrelease LEFTSHIFTKEY\n"},
      {"exit row, confirmed", exitRow},
      {"exit row, confirmed with Alt held", "press LEFTALTKEY\n" + exitRow + "release LEFTALTKEY\n"},
      {"Insert in the menu editor", editorInsert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_EQ(Start({}, "idle\n" + ExitHotKey).status, 0);  // makes the volume and its clip folder
    // The save keeps the desktop it replaced under that name.
    const fs::path blocked = home_ / "clips/zelko0/Main/.desktop.new";
    fs::remove(blocked);
    ASSERT_TRUE(fs::create_directory(blocked));
    const fs::path shown = dir_ / "shown.png";
    Outcome run = Start({}, "idle\n" + c.leave + "idle\nscreenshot " + shown.string() + "\n" +
                                Click(360, 40) + c.leave);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    const std::string log = Log();
    const std::string error = error_text::Held("CANNOT OPEN " + blocked.string() + ".");
    const size_t first = log.find(error);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t pick = log.find("\t[Debug]\tDebug(ON)\n", first);
    EXPECT_NE(pick, std::string::npos) << log;
    const size_t again = log.find(error, pick);
    EXPECT_NE(again, std::string::npos) << log;
    // Nothing was closed at the first exit: the log ends only after the second.
    const size_t end = log.find("LOG END at ", log.rfind("LOG START at "));
    EXPECT_NE(end, std::string::npos) << log;
    EXPECT_GT(end, again) << log;
    EXPECT_GT(MessageLetters(shown), 100u) << "the error is not shown";
    fs::remove(blocked);
  }
}

// Menus nested deeper than the walk allows: the first redraw of start-up raises the error,
// and the handler's own redraw raises it again. The handler still shows it and, start-up
// not being over, ends the program once Escape is pressed.
TEST_F(Program, ErrorRaisedAgainWhileTheHandlerRestoresIsShownAndEndsTheStart) {
  std::string menus = "Menu Main, Initial\n\tMenu N1\n\tEnd\n\n";
  for (int i = 1; i <= 21; i++) {
    menus += "Menu N" + std::to_string(i) + ", Current\n";
    if (i < 21) menus += "\tMenu N" + std::to_string(i + 1) + "\n";
    else menus += "\tButton Raised\n\tSize 200, 40\n\tLocation 840, 20\n\tTitle Debug\n\tDebug\n";
    menus += "\tEnd\n\n";
  }
  WriteFile(home_ / "menu/default.shell", menus);
  Outcome run = Start({"-p", "2"}, "idle\npress ESCKEY\nidle\n");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
  EXPECT_NE(Log().find("MENU : Menus nested too deep\n"), std::string::npos) << Log();
}

TEST_F(Program, WithoutDisplayOrScriptItSaysSoAndEndsWithOne) {
  Outcome run = Start({}, "");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("no display (DISPLAY) and no replay script (ZELKO_EVENTS)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Can't connect to server."), std::string::npos) << run.err;
}

// The start-up questions of -v and -i, each refused with N in turn: the start ends with
// error 111 once Escape is pressed. The questions poll the keys, one change a poll, so the
// answers come without "idle"; the release of Y after N is the poll that sees N held, which
// leaves Escape to the error.
TEST_F(Program, StartUpQuestionsAnsweredNEndWithError111) {
  const std::string yes = "press YKEY\nrelease YKEY\n", no = "press NKEY\nrelease YKEY\npress ESCKEY\n";
  const auto header = [this] {
    std::ifstream in(home_ / "volume/zelko0", std::ios::binary);
    std::string bytes(4096, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
  };
  // The questions show on the screen only: that a second one exists shows in the N after a Y
  // still ending the start.
  struct Case {
    const char* option;
    std::string answers;
  } cases[] = {
      {"-v", no},        // "Initialise the volume ? (Y/N) ..."
      {"-v", yes + no},  // then "All clips of the partition will be lost. Sure ? (Y/N) ..."
      {"-i", no},        // "Initialise the partition ? (Y/N) ..."
      {"-i", yes + no},  // then the same last question
  };
  // One start makes the volume; each case begins on a copy of the home it left.
  ASSERT_EQ(Start({}, "idle\n" + ExitHotKey).status, 0);
  const fs::path made = dir_.parent_path() / (dir_.filename().string() + ".made");
  fs::remove_all(made);
  CopyHome(home_, made);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.answers);
    SetUp();
    fs::remove_all(home_);
    CopyHome(made, home_);
    const std::string before = header();
    Outcome run = Start({c.option}, c.answers);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    const std::string all = run.out + run.err + Log();
    EXPECT_NE(all.find("FRAMES : Start-up abandoned"), std::string::npos) << all;
    if (c.answers == no) {
      EXPECT_EQ(header(), before) << "refused at once: the volume header is untouched";
    }
  }
}

// Start-up questions asked of a home that was made elsewhere (its clip directory is asked
// again), of a home named with a trailing "/" (another spelling of the clip directory) and of
// -i. They wait like any other wait of a script: one that ends while a question waits ends
// the program with status 3, and a Y carries on with the start.
TEST_F(Program, StartUpQuestionsEndWithTheScriptOrGoOnWithY) {
  // A question that polls without end spins at full speed: a limit on processor time ends
  // such a run long before the fixture gives up on it.
  const auto startLimited = [this](const std::vector<std::string>& args, const std::string& script) {
    rlimit saved{};
    getrlimit(RLIMIT_CPU, &saved);
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit limit = saved;
    limit.rlim_cur = std::min<rlim_t>(saved.rlim_max, rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 30);
    setrlimit(RLIMIT_CPU, &limit);
    Outcome run = Start(args, script);
    setrlimit(RLIMIT_CPU, &saved);
    return run;
  };
  enum Home { Moved, TrailingSlash, Same };
  struct Case {
    const char* name;
    Home home;
    std::vector<std::string> args;
    std::string script;
    int status;
  } cases[] = {
      {"moved home", Moved, {}, "idle\n" + ExitHotKey, 3},
      {"trailing slash", TrailingSlash, {}, "idle\n" + ExitHotKey, 3},
      {"-i without answers", Same, {"-i"}, "idle\n" + ExitHotKey, 3},
      {"moved home, answered Y", Moved, {}, "press YKEY\nrelease YKEY\nidle\n" + ExitHotKey, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_EQ(Start({}, "idle\n" + ExitHotKey).status, 0);  // makes the volume
    if (c.home == Moved) {
      const fs::path moved = dir_ / "moved";
      CopyHome(home_, moved);
      fs::remove_all(home_);
      home_ = moved;
    } else if (c.home == TrailingSlash) {
      home_ /= "";
    }
    Outcome run = startLimited(c.args, c.script);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.find("the event script ended") != std::string::npos, c.status == 3) << run.err;
  }
}

// The shipped home as a user meets it: every button of the first screen, the About page
// and the Menu files page, then the Exit row with its confirmation.
TEST_F(Program, ShippedMenusAnswerEveryButton) {
  const std::string script = "idle\n" + Click(360, 40) + Click(360, 40) +  // Debug on, off
                             Click(640, 980) + Click(640, 940) +             // title, notice
                             Click(640, 85) +                                // message box
                             Click(940, 40) + Click(640, 580) + Click(640, 420) +  // About
                             Click(1160, 40) + Click(340, 980) + Click(72, 912) +  // Menu files
                             Click(1160, 40) +                                     // Back
                             Click(140, 40) + Click(640, 40);                      // Exit
  Outcome run = Start({}, script);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  size_t at = 0;
  for (const char* pick : {"\t[Debug]\tDebug(ON)\n", "\t[Debug]\tDebug(OFF)\n", "About\n",
                           "\t[Close]\t", "MenuFiles\n", "\t[Back]\t", "\t[Exit]\tExit\n",
                           "\t[Confirm]\tConfirm(ON)\n", "LOG END at "}) {
    const size_t next = log.find(pick, at);
    EXPECT_NE(next, std::string::npos) << pick << " after " << at << " in\n" << log;
    if (next != std::string::npos) at = next;
  }
}

// Pixels of a PNG file as 8-bit RGBA rows, top row first.
bool ReadPng(const fs::path& path, int* width, int* height, std::vector<uint8_t>* rgba) {
  return ReadPngRgba(path.string(), rgba, width, height);
}

// What the user sees first: the shipped menus over the title picture.
TEST_F(Program, FirstScreenMatchesTheGoldenPicture) {
  const fs::path shot = dir_ / "first.png";
  Outcome run = Start({}, "idle\nscreenshot " + shot.string() + "\n" + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path golden = fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/first_screen.png";
  // ZELKO_UPDATE_GOLDEN=1 takes the new picture as the golden one (look at it first).
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
  int w = 0, h = 0, gw = 0, gh = 0;
  std::vector<uint8_t> got, want;
  ASSERT_TRUE(ReadPng(shot, &w, &h, &got));
  ASSERT_TRUE(ReadPng(golden, &gw, &gh, &want));
  ASSERT_EQ(w, gw);
  ASSERT_EQ(h, gh);
  // Text edges may differ by a few levels between font renderer versions.
  size_t differ = 0;
  for (size_t i = 0; i < got.size(); i += 4)
    for (int c = 0; c < 3; c++)
      if (std::abs(int(got[i + c]) - int(want[i + c])) > 16) {
        differ++;
        break;
      }
  EXPECT_LT(differ, size_t(w) * size_t(h) / 1000) << differ << " pixels differ";
}

// A clip directory moved (and named anew in the configuration) is asked about at start-up;
// once it is taken, the title line shows the frame counts just as a start without the
// question does. The title item spans (40, 960) to (1240, 1000) of the 1280 x 1024 screen.
TEST_F(Program, TheTitleLineAfterTheClipDirectoryQuestionShowsTheFrameCounts) {
  ASSERT_EQ(Start({}, "idle\n" + ExitHotKey).status, 0);  // makes the volume
  const fs::path config = home_ / "cfg/default.cfg";
  std::string cfg = ReadFile(config);
  ASSERT_NE(cfg.find("\nClip ~/clips\n"), std::string::npos);
  cfg.replace(cfg.find("\nClip ~/clips\n"), 14, "\nClip ~/moved\n");
  WriteFile(config, cfg);
  fs::rename(home_ / "clips", home_ / "moved");  // the clip files moved with it
  const fs::path asked = dir_ / "asked.png", again = dir_ / "again.png";
  Outcome run = Start({}, "press YKEY\nrelease YKEY\nidle\nscreenshot " + asked.string() + "\n" + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  run = Start({}, "idle\nscreenshot " + again.string() + "\n" + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err << "no second question";
  int w = 0, h = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(ReadPng(asked, &w, &h, &a));
  ASSERT_TRUE(ReadPng(again, &w2, &h2, &b));
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);
  ASSERT_EQ(w2, w);
  ASSERT_EQ(h2, h);
  size_t differ = 0;
  for (int y = 960; y < 1000; y++)
    for (int x = 40; x < 1240; x++) {
      const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
      for (int c = 0; c < 3; c++)
        if (std::abs(int(a[i + c]) - int(b[i + c])) > 16) {
          differ++;
          break;
        }
    }
  EXPECT_EQ(differ, 0u) << "the title after the question differs from the plain start's";
}

// A colour field opens the picker beside it; dragging the red slider down recomputes the
// colour and the other two models at once. Colours are read off the screen, 0x00BBGGRR.
TEST_F(Program, ColourFieldOpensThePickerAndASliderDragRecomputesTheColour) {
  std::string menus = ReadFile(fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/program.shell");
  const std::string debugItem = "\tTitle Debug\n\tDebug\n";
  ASSERT_NE(menus.find(debugItem), std::string::npos);
  menus.replace(menus.find(debugItem), debugItem.size(),
                debugItem + "\n\tLocation 340, 20\n\tTitle Colour\n\tColorProbe ColorPicker\n");
  WriteFile(home_ / "menu/default.shell", menus);
  const fs::path opened = dir_ / "opened.png", dragged = dir_ / "dragged.png";
  // A drag is polled, not waited for: each poll takes one change, so the moves are repeated
  // to pace it.
  std::string drag = "move 345 550\npress LEFTMOUSE\n";
  for (int y : {550, 500})
    for (int i = 0; i < 5; i++) drag += "move 345 " + std::to_string(y) + "\n";
  drag += "release LEFTMOUSE\nidle\n";
  Outcome run = Start({}, "idle\n" + Click(440, 40) + "screenshot " + opened.string() + "\n" + drag +
                              "screenshot " + dragged.string() + "\n" + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Colour]\tColorProbe\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[R]\tColorPickerSliderR\n"), std::string::npos) << log;

  const std::vector<uint32_t> before = ReadPngPacked(opened), after = ReadPngPacked(dragged);
  ASSERT_EQ(before.size(), size_t(1280 * 1024));
  ASSERT_EQ(after.size(), before.size());
  auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * 1280 + size_t(x)]; };
  auto red = [](uint32_t c) { return int(c & 0xFF); };
  // Within 3 levels a channel: the lowest row of a slider holds band 0 to 2.
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 3) return false;
    return true;
  };
  // The swatch of the picker, the lowest band of the red slider (red 0) and of the green one.
  const int swatch[2] = {100, 750}, redLow[2] = {345, 502}, greenLow[2] = {415, 502};
  EXPECT_EQ(at(before, swatch[0], swatch[1]), 0x00FFFFFFu);
  EXPECT_PRED2(near, at(before, redLow[0], redLow[1]), 0x00FFFF00u);
  EXPECT_PRED2(near, at(before, greenLow[0], greenLow[1]), 0x00FF00FFu);
  const uint32_t colour = at(after, swatch[0], swatch[1]);
  EXPECT_LT(red(colour), 250);
  EXPECT_EQ(colour & 0xFFFF00u, 0xFFFF00u);
  EXPECT_PRED2(near, at(after, redLow[0], redLow[1]), 0x00FFFF00u);
  // The green slider's bands now carry the new red.
  EXPECT_PRED2(near, at(after, greenLow[0], greenLow[1]), 0x00FF0000u | uint32_t(red(colour)));
}

}  // namespace
