// The Image menu in the real zelko, headless and driven by a replay script: a numbered
// sequence of frame-sized SGI files and an RGBA file with its alpha clip are imported from
// files ImageMagick made, both clips and the alpha clip are exported, and the exported files
// hold exactly the pixels of the inputs and of the input's alpha.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/error_text.h"
#include "tests/support/png.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string Convert = "/usr/bin/convert", Compare = "/usr/bin/compare";

// Places of the Image menu (default.image) by the centres of its items.
const std::string ToImage = Click(1160, 40) + Click(940, 90);
const std::string Sequence = Click(335, 377), OneFile = Click(135, 377), Alpha = Click(135, 257);
const std::string ExportClip = Click(335, 337);
const std::string Import = Click(235, 457), Export = Click(635, 457), CloseBrowser = Click(1175, 37);
// The centred frame of reels 0 and 1, and the clip before the centred one on reel 1 (a reel
// runs from right to left).
const std::string Reel0 = Click(640, 900), Reel1 = Click(640, 740), Reel1Before = Click(940, 740);
const std::string Reel2 = Click(640, 580);
const std::string FileRow0 = Click(1075, 455), FileRow1 = Click(1075, 420);
const std::string Enter = "key \\r\nidle\n";

class ImageMenu : public ProgramRun {
 protected:
  fs::path images() { return home_ / "images"; }
  // Runs an ImageMagick tool; its standard error (where compare writes its metric) comes back.
  std::string Tool(const std::vector<std::string>& args) {
    std::string errors;
    RunProgram(args, (dir_ / "tool.log").string(), &errors);
    return errors;
  }
  std::string Differ(const fs::path& a, const fs::path& b) {
    return Tool({Compare, "-metric", "AE", a.string(), b.string(), "null:"});
  }
};

TEST_F(ImageMenu, ImportsASequenceAndAnAlphaClipAndExportsThemUnchanged) {
  if (access(Convert.c_str(), X_OK) != 0 || access(Compare.c_str(), X_OK) != 0)
    GTEST_SKIP() << "no ImageMagick";
  fs::create_directories(images());
  for (int n = 1; n <= 3; ++n) {
    const std::string box = "rectangle " + std::to_string(40 * n) + ",40 " +
                            std::to_string(40 * n + 200) + ",300";
    Tool({Convert, "-size", "720x486", "gradient:red-blue", "-fill",
          "rgb(" + std::to_string(60 * n) + ",100,30)", "-draw", box, "-alpha", "off", "-depth",
          "8", (images() / ("seq.000" + std::to_string(n) + ".sgi")).string()});
  }
  Tool({Convert, "-size", "720x486", "gradient:green-yellow", "(", "-size", "720x486",
        "gradient:white-black", ")", "-alpha", "off", "-compose", "copy_opacity", "-composite",
        "-depth", "8", (images() / "rgba.sgi").string()});
  Tool({Convert, (images() / "rgba.sgi").string(), "-alpha", "extract",
        (dir_ / "alpha.png").string()});
  Tool({Convert, (images() / "rgba.sgi").string(), "-alpha", "off", (dir_ / "rgb.png").string()});
  ASSERT_TRUE(fs::exists(images() / "rgba.sgi"));

  const fs::path shot = dir_ / "image.png";
  // The list shows rgba, seq.0001, seq.0002, seq.0003. The sequence goes onto reel 0 as the
  // clip "seq.", the RGBA file onto reel 1 as "rgba" and "rgba_alpha" (the one centred).
  const std::string script = "idle\n" + ToImage + Sequence + Import + Reel0 + FileRow1 +
                             CloseBrowser + OneFile + Alpha + Import + Reel1 + FileRow0 +
                             CloseBrowser + "idle\nscreenshot " + shot.string() + "\n" +
                             ExportClip + Export + Reel0 + Enter + Export + Reel1 + Enter +
                             Export + Reel1Before + Enter + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\"seq.\" (Frames=3 Frame=0 Clip=0)"), std::string::npos) << log;
  EXPECT_NE(log.find("\"rgba_alpha\" (Frames=1 Frame=0 Clip=1)"), std::string::npos) << log;
  EXPECT_NE(log.find("\"rgba\" (Frames=1 Frame=0 Clip=0)"), std::string::npos) << log;

  // The clip "seq." is proposed as "seq#": its files are seq#.0001.sgi and on.
  for (int n = 1; n <= 3; ++n) {
    const std::string number = "000" + std::to_string(n);
    EXPECT_EQ(Differ(images() / ("seq." + number + ".sgi"), images() / ("seq#." + number + ".sgi")),
              "0")
        << n;
  }
  EXPECT_EQ(Differ(dir_ / "rgb.png", images() / "rgba.0001.sgi"), "0");
  EXPECT_EQ(Differ(dir_ / "alpha.png", images() / "rgba_alpha.0001.sgi"), "0");

  // The screen after the imports: the Image menu under three reels, the first two holding
  // the new clips.
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(shot.string(), &rgba, &w, &h));
  ASSERT_EQ(w, 1280);
  auto background = [&](int x, int y) {
    const uint8_t* p = &rgba[(size_t(h - 1 - y) * w + x) * 4];
    return p[0] == 40 && p[1] == 42 && p[2] == 46;
  };
  EXPECT_FALSE(background(640, 900));  // the centred frame of reel 0
  EXPECT_FALSE(background(640, 740));  // and of reel 1
}

// The third reel is the Image menu's own: a picture imported onto it shows there, above the
// rows, beside the background, and its frame is exported; a long path in the file-name
// buffer leaves the rows' verbs readable.
TEST_F(ImageMenu, AClipOnTheThirdReelIsImportedAndExported) {
  if (access(Convert.c_str(), X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
  fs::create_directories(images());
  Tool({Convert, "-size", "720x486", "gradient:red-blue", "-alpha", "off", "-depth", "8",
        (images() / "pic.sgi").string()});
  ASSERT_TRUE(fs::exists(images() / "pic.sgi"));
  const fs::path shot = dir_ / "image.png";
  const std::string script = "idle\n" + ToImage + OneFile + Import + Reel2 + FileRow0 + CloseBrowser +
                             "idle\nscreenshot " + shot.string() + "\n" + Export + Reel2 + "key 2\\r\nidle\n" + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\"pic\" (Frames=1 Frame=0 Clip=0)"), std::string::npos) << log;
  // The proposed name "pic" with a "2" typed after it.
  EXPECT_TRUE(fs::exists(images() / "pic2.sgi")) << log;
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(shot.string(), &rgba, &w, &h));
  auto background = [&](int x, int y) {
    const uint8_t* p = &rgba[(size_t(h - 1 - y) * w + x) * 4];
    return p[0] == 40 && p[1] == 42 && p[2] == 46;
  };
  EXPECT_FALSE(background(640, 580));
  // The reel, drawn again as the clip came, keeps the background beside its frame.
  EXPECT_TRUE(background(200, 580));
  // The Import row begins with its verb ("I", a full-height letter), not with "..." (letters
  // no taller than a dot) in front of the end of a path.
  int top = h, bottom = -1;
  for (int y = h - 1 - 470; y <= h - 1 - 444; y++)  // inside the row's edges
    for (int x = 46; x < 62; x++) {
      const uint8_t* q = &rgba[(size_t(y) * w + x) * 4];
      if (q[0] > 200 && q[1] > 200 && q[2] > 200) top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GE(bottom, 0) << "no text at the row's start";
  EXPECT_GE(bottom - top, 6);
}

// The file list shows eleven files a page and pages on: the first row of the second page is
// the twelfth file, which the pick takes.
TEST_F(ImageMenu, TheFileListPagesPastItsElevenRows) {
  for (int n = 1; n <= 15; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "pic_%02d.sgi", n);
    WriteFile(images() / name, "");
  }
  const std::string nextPage = Click(1124, 71), firstPage = Click(930, 71);
  const std::string script = "idle\n" + ToImage + Import + Reel0 + nextPage + FileRow0 + Import + Reel0 +
                             nextPage + firstPage + FileRow1 + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  // The pick of the twelfth file: the empty file cannot be read, and the report names it.
  const size_t twelfth = log.find(error_text::Held("IMAGE : Cannot open " + (images() / "pic_12.sgi").string()));
  ASSERT_NE(twelfth, std::string::npos) << log;
  EXPECT_NE(log.find(error_text::Held("IMAGE : Cannot open " + (images() / "pic_02.sgi").string()), twelfth),
            std::string::npos)
      << log;
}

// A file that cannot be read is named at the end of the message: the box spans the page as
// on every other page, so a name typed into the browser shows to well past the middle of the
// screen (a name of sixty letters makes the message long in any home). The file is read
// onto reel 0.
TEST_F(ImageMenu, TheMessageOfAFileThatCannotBeReadRunsAcrossThePage) {
  const std::string name = "a_picture_that_no_folder_of_this_home_holds_0000_0001_0002";
  const fs::path shot = dir_ / "message.png";
  const std::string script = "idle\n" + ToImage + Import + Reel0 + "key " + name + "\\r\nidle\n" +
                             "move 5 5\nidle\nscreenshot " + shot.string() + "\n" + CloseBrowser + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GT(MessageLetters(shot, 40, 540), size_t(200));
  // Right of x 540 stand only the message's letters: Confirm stands right of the box.
  EXPECT_GT(MessageLetters(shot, 560, 840), size_t(400)) << "the message is cut at x 540";
}

}  // namespace
