// Geometry and auto-paint files: the header check, the paste pictures written once a paste and
// read back with the strokes, pastes that would share a picture file, the empty save, the
// conversion of files older than 4.0, names from a file that would leave the cut-out library,
// failures that leave the lists as they were, a FIFO at a file's name, and leaves a file takes
// beyond their rows' limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "channels/channel.h"
#include "dve/dve.h"
#include "paint/brush_library.h"
#include "paint/controls.h"
#include "paint/flows.h"
#include "paint/geometry_display.h"
#include "paint/geometry_files.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/paste.h"
#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "platform/image/image.h"
#include "tests/paint/library_files_fixture.h"
#include "tests/paint/picture_file.h"
#include "tests/paint/stroke_list_fixture.h"
#include "tests/paint/stroke_settings_keep.h"
#include "tests/support/error_text.h"
#include "tests/support/file_size_limit.h"

namespace {

using namespace library_files_test;
using paint_test::reported;
using stroke_list_test::appendNew;
using stroke_list_test::order;

class GeometryFiles : public LibraryFiles {
 protected:
  Keep<int32_t> kclip{PaintClipSelect};
  void SetUp() override {
    LibraryFiles::SetUp();
    PaintClipSelect = 4;  // no clips: the corrections after a load have nothing to reload
    release();
  }
  void TearDown() override {
    release();
    LibraryFiles::TearDown();
  }
  static void release() {
    p_disposeAllStrokes(&paintGeometryStrokes, 0);
    p_disposeAllStrokes(&paintCutPasteStrokes, 0);
    p_disposeAllStrokes(&paintStrokes, 0);
    p_disposeAllStrokes(&autoPaintStrokes, 0);
    autoPaintCurrentStroke = currentPaintStroke = nullptr;
    p_clearUndoBuffer();
    p_deleteAllPaste();
    paintCurrentPaste = nullptr;
  }
  // A paste of w x h whose pixels count up from seed.
  static PaintPaste* paste(const char* name, uint8_t seed, int32_t w = 5, int32_t h = 3) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, name);
    for (int32_t i = 0; i < w * h * 4; ++i) p->data[i] = uint8_t(seed + i);
    return p;
  }
  // Members name.number .. of frames pictures, member n's first byte 40 n.
  static PaintPaste* sequence(const char* name, int16_t first, int16_t last, int frames, int number = 0) {
    PaintPaste* s = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, name);
    for (int n = number; n < number + frames; ++n) {
      PaintPaste* m = p_addPasteSequence(s, 0, 0, 4, 2, 4, n);
      for (int i = 0; i < 4 * 2 * 4; ++i) m->data[i] = uint8_t(n * 40 + i);
    }
    p_setPasteSequenceStartEnd(s, first, last);
    return s;
  }
  static PaintStroke* pasteStroke(PaintStroke** list, const char* name, const char* pasteName) {
    PaintStroke* s = appendNew(list, name, 6);
    p_free(&s->paste_name);
    s->paste_name = p_strdup(pasteName);
    return s;
  }
  // The stroke text of both lists, geometry first.
  static std::string text() {
    FILE* f = std::tmpfile();
    p_writeStrokes(f, paintGeometryStrokes);
    p_writeStrokes(f, paintCutPasteStrokes);
    std::rewind(f);
    std::string s;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s += char(c);
    std::fclose(f);
    return s;
  }
  static std::string lists() { return order(paintGeometryStrokes) + " | " + order(paintCutPasteStrokes); }
  void replaceFirstLine(const std::string& file, const std::string& line) {
    const Bytes b = fileBytes(file);
    std::string s(b.begin(), b.end());
    s = line + s.substr(s.find('\n'));
    writeBytes(file, Bytes(s.begin(), s.end()));
  }
};

// Both kinds of file: the header accepted within 0.0001 of version 4, each refusal its own
// error with nothing in memory changed.
TEST_F(GeometryFiles, HeaderIsCheckedBeforeAnythingChanges) {
  appendNew(&paintGeometryStrokes, "kept");
  struct Case {
    const char* header;
    int32_t geometry, autoPaint;  // -1: accepted
  } cases[] = {{"64255 4", -1, -1},       {"64255 4.0001", -1, -1}, {"64255 4.001", 400, 402},
               {"64256 4", 399, 401},     {"64255", 400, 402},      {"paint 4", 399, 401},
               {"64255 3.5 trailing", -1, -1}, {"64255 nan", 400, 402}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    p_disposeAllStrokes(&autoPaintStrokes, 0);
    appendNew(&autoPaintStrokes, "auto kept");
    writeBytes(path("h.geom"), Bytes(c.header, c.header + std::strlen(c.header)));
    std::FILE* f = std::fopen(path("h.geom").c_str(), "r");
    int32_t magic = 0;
    float version = 0;
    const auto [error, text] = reported([&] { EXPECT_EQ(chkPaintGeomMagic(f, "h.geom", 0, &magic, &version), 1); });
    std::fclose(f);
    EXPECT_EQ(error, c.geometry);
    if (error != -1) {
      EXPECT_NE(text.find("h.geom"), std::string::npos) << text;
    }
    writeBytes(path("h.auto"), Bytes(c.header, c.header + std::strlen(c.header)));
    char name[] = "h";
    EXPECT_EQ(reported([&] { PaintLoadAutoPaint(name); }).first, c.autoPaint);
    if (c.autoPaint != -1) {
      EXPECT_EQ(reported([&] { PaintLoadGeometry(name); }).first, c.geometry);
      EXPECT_EQ(lists(), "kept | ");
      EXPECT_EQ(order(autoPaintStrokes), "auto kept");
    }
  }
}

// A header the loaders accept over a body the stroke reader cannot take: an error, and the
// work in memory as it was.
TEST_F(GeometryFiles, ABodyThatCannotBeReadLeavesTheWorkAsItWas) {
  appendNew(&paintGeometryStrokes, "kept");
  appendNew(&autoPaintStrokes, "auto kept");
  const std::string body = "64255 4\nhello world\n";
  writeBytes(path("b.geom"), Bytes(body.begin(), body.end()));
  writeBytes(path("b.auto"), Bytes(body.begin(), body.end()));
  char name[] = "b";
  const auto [geometry, geometryText] = reported([&] { PaintLoadGeometry(name); });
  EXPECT_EQ(geometry, PaintErrorGeometryMagic);
  EXPECT_NE(geometryText.find("b.geom"), std::string::npos) << geometryText;
  EXPECT_EQ(lists(), "kept | ");
  EXPECT_EQ(paintStrokes, nullptr);
  EXPECT_EQ(reported([&] { PaintLoadAutoPaint(name); }).first, PaintErrorAutoPaintMagic);
  EXPECT_EQ(order(autoPaintStrokes), "auto kept");
}

// A FIFO at the file's name is refused at once as a name that is not a regular file, the work
// in memory as it was. A writer waiting for a reader sends a good empty file, so a loader that
// waits on the FIFO and reads it as a file returns instead of hanging.
TEST_F(GeometryFiles, AFifoAtTheNameIsRefusedWithoutWaiting) {
  appendNew(&paintGeometryStrokes, "kept");
  appendNew(&autoPaintStrokes, "auto kept");
  const struct Case {
    const char* file;
    void (*load)(char*);
  } cases[] = {{"p.geom", PaintLoadGeometry}, {"p.auto", PaintLoadAutoPaint}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string fifo = path(c.file);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // The open returns once a reader has the FIFO open.
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      const char header[] = "64255 4\n";
      _exit(fd >= 0 && write(fd, header, sizeof header - 1) == ssize_t(sizeof header - 1) ? 0 : 1);
    }
    char name[] = "p";
    const auto [error, text] = reported([&] { c.load(name); });
    // A reader of our own lets a writer still waiting go through.
    const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int status = 0;
    waitpid(writer, &status, 0);
    if (release >= 0) close(release);
    EXPECT_EQ(error, EINVAL) << text;
    EXPECT_TRUE(error_text::Names(text, fifo)) << text;
    EXPECT_EQ(lists(), "kept | ");
    EXPECT_EQ(order(autoPaintStrokes), "auto kept");
  }
}

// The strokes come back whole with their pastes; each paste is written once, under the
// geometry file's name, a sequence frame by frame, one whose first frame lies above its last
// not at all; after the load nothing is selected or current.
TEST_F(GeometryFiles, SaveAndLoadKeepStrokesAndWriteEachPasteOnce) {
  paste("p1", 10);
  sequence("s", 0, 1, 2);
  sequence("backwards", 2, 1, 3);
  appendNew(&paintGeometryStrokes, "line")->selected = 1;
  pasteStroke(&paintCutPasteStrokes, "first", "p1");
  pasteStroke(&paintCutPasteStrokes, "second", "p1");
  pasteStroke(&paintCutPasteStrokes, "moving", "s");
  PaintStroke* none = pasteStroke(&paintCutPasteStrokes, "none", "backwards");
  char name[] = "g";
  PaintSaveGeometry(name);
  EXPECT_EQ(lists(), "line | first second moving none");
  EXPECT_EQ(paintStrokes, nullptr);
  const std::vector<std::string> written = {"g.dve", "g.geom", "g.p1.sgi", "g.s.0.sgi", "g.s.1.sgi"};
  EXPECT_EQ(files(), written);
  // Without its pictures that stroke's paste could not be read back.
  p_unlinkStroke(&paintCutPasteStrokes, none);
  p_disposeStroke(&none);
  PaintSaveGeometry(name);
  const Bytes head = fileBytes(path("g.geom"));
  EXPECT_EQ(std::string(head.begin(), head.begin() + 8), "64255 4\n");
  const std::string before = text();

  // Saved under another name, the same strokes write a second set.
  char other[] = "h";
  PaintSaveGeometry(other);
  EXPECT_TRUE(fs::exists(path("h.p1.sgi")));

  release();
  paste("unrelated", 1);
  char again[] = "g";
  PaintLoadGeometry(again);
  EXPECT_EQ(text(), before);
  EXPECT_EQ(lists(), "line | first second moving");
  EXPECT_EQ(currentPaintStroke, nullptr);
  EXPECT_EQ(p_anySelectedStroke(paintGeometryStrokes), 0);
  EXPECT_EQ(p_getPasteByName("unrelated"), nullptr);
  const PaintPaste* p1 = p_getPasteByName("p1");
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->kind, PaintPasteSingle);
  EXPECT_EQ(p1->data[0], 10);
  const PaintPaste* s = p_getPasteByName("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, PaintPasteSequence);
  EXPECT_EQ(s->end_frame, 1);
  ASSERT_NE(s->members, nullptr);
  ASSERT_NE(s->members->next, nullptr);
  EXPECT_EQ(s->members->next->data[0], 40);
}

// A sequence whose frames start past 0, as the load makes one from a stroke's first frame:
// each frame is written under its own number with its own picture, and the geometry loads back.
TEST_F(GeometryFiles, ASequenceStartingPastZeroSavesEachFrameItsOwnPicture) {
  sequence("s", 3, 5, 3, 3);
  pasteStroke(&paintCutPasteStrokes, "moving", "s");
  char name[] = "g";
  PaintSaveGeometry(name);
  EXPECT_EQ(files(), (std::vector<std::string>{"g.dve", "g.geom", "g.s.3.sgi", "g.s.4.sgi", "g.s.5.sgi"}));
  release();
  char again[] = "g";
  const auto [error, said] = reported([&] { PaintLoadGeometry(again); });
  ASSERT_EQ(error, -1) << said;
  const PaintPaste* s = p_getPasteByName("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->start_frame, 3);
  EXPECT_EQ(s->end_frame, 5);
  int n = 3;
  for (const PaintPaste* m = s->members; m; m = m->next, ++n) EXPECT_EQ(m->data[0], uint8_t(n * 40)) << m->name;
  EXPECT_EQ(n, 6);
}

// White space in the geometry's name or a paste's becomes '_' in the paste prefix and paste
// names of the text and in the picture file names made from them: every paste comes back.
TEST_F(GeometryFiles, NamesWithWhiteSpaceLoadWithTheirPastes) {
  struct Case {
    const char* geometry;
    const char *single, *moving;        // the pastes saved
    const char *prefix, *singleBack, *movingBack;  // as read back
  } cases[] = {{"g", "p1", "s", "g", "p1", "s"},
               {"High End", "p1", "s", "High_End", "p1", "s"},
               {"a\tb", "p1", "s", "a_b", "p1", "s"},
               {"g", "my cut", "s q", "g", "my_cut", "s_q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.geometry) + " / " + c.single);
    release();
    paste(c.single, 10);
    sequence(c.moving, 0, 1, 2);
    pasteStroke(&paintCutPasteStrokes, "still", c.single);
    pasteStroke(&paintCutPasteStrokes, "moving", c.moving);
    std::string name = c.geometry;
    PaintSaveGeometry(name.data());
    EXPECT_TRUE(fs::exists(path(std::string(c.prefix) + "." + c.singleBack + ".sgi")));
    release();
    name = c.geometry;
    const auto [error, said] = reported([&] { PaintLoadGeometry(name.data()); });
    ASSERT_EQ(error, -1) << said;
    EXPECT_EQ(lists(), " | still moving");
    ASSERT_NE(paintCutPasteStrokes, nullptr);
    EXPECT_STREQ(paintCutPasteStrokes->paste_prefix_name, c.prefix);
    const PaintPaste* single = p_getPasteByName(c.singleBack);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->kind, PaintPasteSingle);
    EXPECT_EQ(single->data[0], 10);
    const PaintPaste* moving = p_getPasteByName(c.movingBack);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->kind, PaintPasteSequence);
    EXPECT_EQ(moving->end_frame, 1);
    ASSERT_NE(moving->members, nullptr);
    ASSERT_NE(moving->members->next, nullptr);
    EXPECT_EQ(moving->members->next->data[0], 40);
  }
}

// Two pastes whose pictures would take one file name (names that differ only by white space
// against '_', or a sequence's frame and a paste named like it) refuse the save before anything
// is written; pastes of different file names save and load back, each with its own picture.
TEST_F(GeometryFiles, PastesThatWouldShareAPictureFileAreNotSaved) {
  struct Case {
    const char *first, *second;
    bool sequence;        // the first paste is a sequence of frames 0 and 1
    const char* refused;  // the paste the refusal names; null: saved
  } cases[] = {{"a b", "a_b", false, "a_b"},
               {"a_b", "a\tb", false, "a\tb"},
               {"s", "s.1", true, "s.1"},
               {"a b", "a-b", false, nullptr},
               {"s", "s_1", true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    release();
    for (const std::string& f : files()) fs::remove(path(f));
    if (c.sequence) sequence(c.first, 0, 1, 2);
    else paste(c.first, 10);
    paste(c.second, 100);
    pasteStroke(&paintCutPasteStrokes, "one", c.first);
    pasteStroke(&paintCutPasteStrokes, "two", c.second);
    const std::string before = text();
    char name[] = "g";
    const auto [error, said] = reported([&] { PaintSaveGeometry(name); });
    if (c.refused) {
      EXPECT_EQ(error, 406);
      EXPECT_EQ(said, error_text::Held("PAINT : " + path("g.geom") + " was not saved: its paste " + c.refused +
                                       " would not read back as written"));
      EXPECT_EQ(files(), std::vector<std::string>{}) << "files were written";
      EXPECT_EQ(lists(), " | one two");
      EXPECT_EQ(text(), before);
      continue;
    }
    ASSERT_EQ(error, -1) << said;
    release();
    PaintLoadGeometry(name);
    EXPECT_EQ(lists(), " | one two");
    const PaintPaste* first = p_getPasteByName(p_oneWordName(c.first).c_str());
    const PaintPaste* second = p_getPasteByName(p_oneWordName(c.second).c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    if (c.sequence) {
      ASSERT_NE(first->members, nullptr);
      ASSERT_NE(first->members->next, nullptr);
      EXPECT_EQ(first->members->next->data[0], 40);
    } else {
      EXPECT_EQ(first->data[0], 10);
    }
    EXPECT_EQ(second->data[0], 100);
  }
}

// A filter or font name that the stroke text would cut short refuses the save of either list of
// the geometry, or of the auto-paint strokes, before anything is written.
TEST_F(GeometryFiles, NamesTheStrokeTextWouldCutShortAreNotSaved) {
  struct Case {
    PaintStroke** list;
    const char* word;
    const char* file;
  } cases[] = {{&paintGeometryStrokes, "filter_name", "g.geom"},
               {&paintCutPasteStrokes, "text_font", "g.geom"},
               {&autoPaintStrokes, "filter_name", "g.auto"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.word);
    release();
    for (const std::string& f : files()) fs::remove(path(f));
    appendNew(c.list, "one");
    PaintStroke* s = appendNew(c.list, "two");
    std::strcpy(std::strcmp(c.word, "filter_name") == 0 ? s->filter_name : s->text_font, "it's");
    char name[] = "g";
    const auto [error, said] = reported([&] {
      if (c.list == &autoPaintStrokes) PaintSaveAutoPaint(name);
      else PaintSaveGeometry(name);
    });
    EXPECT_EQ(error, 406);
    EXPECT_EQ(said, error_text::Held("PAINT : " + path(c.file) + " was not saved: its " + c.word +
                                     " it's would not read back as written"));
    EXPECT_EQ(files(), std::vector<std::string>{}) << "files were written";
    EXPECT_EQ(order(*c.list), "one two");
  }
}

TEST_F(GeometryFiles, AnEmptySaveIsTheHeaderOnly) {
  char name[] = "empty", autoName[] = "empty";
  PaintSaveGeometry(name);
  PaintSaveAutoPaint(autoName);
  EXPECT_EQ(fileBytes(path("empty.geom")), (Bytes{'6', '4', '2', '5', '5', ' ', '4', '\n'}));
  EXPECT_EQ(fileBytes(path("empty.auto")), (Bytes{'6', '4', '2', '5', '5', ' ', '4', '\n'}));
  for (const std::string& f : files()) EXPECT_EQ(f.find(".sgi"), std::string::npos) << f;
  appendNew(&autoPaintStrokes, "recorded");
  PaintSaveAutoPaint(autoName);
  p_disposeAllStrokes(&autoPaintStrokes, 0);
  PaintLoadAutoPaint(autoName);
  EXPECT_EQ(order(autoPaintStrokes), "recorded");
  EXPECT_EQ(autoPaintCurrentStroke, nullptr);
}

// Files older than 4.0 keep the brush colour of filter strokes complemented: keys after
// frame 0 are turned over with their fixed slopes; a 4.0 file is read as it is.
TEST_F(GeometryFiles, FilesBeforeFourConvertFilterColours) {
  PaintStroke* s = appendNew(&paintGeometryStrokes, "filtered");
  s->filter_on = 1;
  ASSERT_NE(s->chBrushColor, nullptr);
  ASSERT_EQ(ChKeyAllocate(s->chBrushColor, 3), 1);
  const float frames[3] = {0, 1, 5}, values[3] = {30, 20, 70};
  for (int i = 0; i < 3; ++i) {
    ChKeyStruct* k = ChGetKeyFromIndex(s->chBrushColor, i);
    k->frame = frames[i], k->value = values[i];
  }
  ChKeyStruct* k1 = ChGetKeyFromIndex(s->chBrushColor, 1);
  k1->leftAutomaticSlope = 0, k1->leftSlope = 2;
  char name[] = "old";
  PaintSaveGeometry(name);
  struct Case {
    const char* header;
    float expected[3];
    float slope;
  } cases[] = {{"64255 4", {30, 20, 70}, 2}, {"64255 3.5", {30, 80, 30}, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    replaceFirstLine(path("old.geom"), c.header);
    PaintLoadGeometry(name);
    ASSERT_NE(paintGeometryStrokes, nullptr);
    ChannelStruct* colour = paintGeometryStrokes->chBrushColor;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ChGetKeyFromIndex(colour, i)->value, c.expected[i]) << i;
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(colour, 1)->leftSlope, c.slope);
  }
}

// Paste names and prefixes that are no bare file names touch nothing outside the cut-out
// directory: the save refuses the paste, the load never follows the name out nor a link.
TEST_F(GeometryFiles, NamesFromAFileStayInTheCutOutLibrary) {
  fs::create_directories(dir_ + "/lib");
  std::snprintf(CutoutDirectory, PaintDirectorySize, "%s/lib", dir_.c_str());
  paste("../../x", 1);
  pasteStroke(&paintCutPasteStrokes, "escaping", "../../x");
  char name[] = "g";
  PaintSaveGeometry(name);
  EXPECT_FALSE(fs::exists(dir_ + "/lib/g.../../x.sgi"));
  EXPECT_FALSE(fs::exists(fs::path(dir_).parent_path() / "x.sgi"));
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "x.sgi"));
  EXPECT_TRUE(fs::is_empty(dir_ + "/lib"));

  // A file naming a prefix with a host and a directory: the prefix is dropped, the paste read
  // from the library under its own name.
  release();
  const std::string stroke = "64255 4\n{\n   name 'cut'\n   type 6\n   paste_prefix_name h:/tmp/y\n   paste_name p\n}\n";
  writeBytes(path("crafted.geom"), Bytes(stroke.begin(), stroke.end()));
  paint_test::writePicture(dir_ + "/lib/p.sgi", 4, 3, 2, 4, [](uint32_t, uint32_t, uint32_t) { return uint16_t(9); });
  char crafted[] = "crafted";
  PaintLoadGeometry(crafted);
  ASSERT_NE(paintCutPasteStrokes, nullptr);
  EXPECT_EQ(paintCutPasteStrokes->paste_prefix_name, nullptr);
  ASSERT_NE(p_getPasteByName("p"), nullptr);
  EXPECT_EQ(p_getPasteByName("p")->data[0], 9);

  // A companion that is a link is not followed.
  fs::remove(dir_ + "/lib/p.sgi");
  paint_test::writePicture(dir_ + "/outside.sgi", 4, 3, 2, 4, [](uint32_t, uint32_t, uint32_t) { return uint16_t(7); });
  fs::create_symlink(dir_ + "/outside.sgi", dir_ + "/lib/p.sgi");
  const std::string kept = lists();
  EXPECT_NE(reported([&] { PaintLoadGeometry(crafted); }).second.find("UNIX"), std::string::npos);
  EXPECT_EQ(lists(), kept);
  EXPECT_EQ(p_getPasteByName("p")->data[0], 9) << "the pastes as they were";
}

// The geometry and its channels are saved together or not at all: a save whose channels do
// not reach their file keeps both files as they were, and the work in memory.
TEST_F(GeometryFiles, AFailedChannelsFileKeepsTheGeometryAndItsChannels) {
  appendNew(&paintGeometryStrokes, "line");
  char name[] = "g";
  PaintSaveGeometry(name);
  const Bytes geometry = fileBytes(path("g.geom")), channels = fileBytes(path("g.dve"));
  ASSERT_FALSE(channels.empty());
  for (const char* more : {"two", "three", "four"}) appendNew(&paintGeometryStrokes, more);
  // The new work's files where nothing limits them: the channels are the larger.
  char other[] = "h";
  PaintSaveGeometry(other);
  const uintmax_t geometrySize = fs::file_size(path("h.geom"));
  ASSERT_GT(fs::file_size(path("h.dve")), geometrySize);
  std::pair<int32_t, std::string> failure;
  {
    const FileSizeLimit limit(geometrySize);
    failure = reported([&] { PaintSaveGeometry(name); });
  }
  EXPECT_EQ(failure.first, EFBIG);
  EXPECT_TRUE(error_text::Names(failure.second, path("g.dve"))) << failure.second;
  EXPECT_TRUE(fileBytes(path("g.geom")) == geometry) << "the geometry was replaced";
  EXPECT_TRUE(fileBytes(path("g.dve")) == channels) << "the channels were replaced";
  EXPECT_EQ(files(), (std::vector<std::string>{"g.dve", "g.geom", "h.dve", "h.geom"}));
  EXPECT_EQ(lists(), "line two three four | ");
}

// A paste picture that cannot be written or read abandons the operation with both lists as
// they were, never stranded in the merge buffer.
TEST_F(GeometryFiles, AFailingPastePictureLeavesBothListsAsTheyWere) {
  paste("p1", 10);
  appendNew(&paintGeometryStrokes, "line");
  pasteStroke(&paintCutPasteStrokes, "cut", "p1");
  fs::create_directories(path("g.p1.sgi"));  // a directory where the picture goes
  char name[] = "g";
  EXPECT_TRUE(error_text::Names(reported([&] { PaintSaveGeometry(name); }).second, path("g.p1.sgi")));
  EXPECT_EQ(lists(), "line | cut");
  EXPECT_EQ(paintStrokes, nullptr);

  fs::remove(path("g.p1.sgi"));
  PaintSaveGeometry(name);
  fs::remove(path("g.p1.sgi"));  // now missing on the load
  release();
  appendNew(&paintGeometryStrokes, "before");
  paste("old", 3);
  const std::string kept = text();
  EXPECT_TRUE(error_text::Names(reported([&] { PaintLoadGeometry(name); }).second, path("g.p1.sgi")));
  EXPECT_EQ(lists(), "before | ");
  EXPECT_EQ(text(), kept);
  EXPECT_EQ(paintStrokes, nullptr);
  ASSERT_NE(p_getPasteByName("old"), nullptr);
  EXPECT_EQ(p_getPasteByName("p1"), nullptr);
}

// The wire width and the shadow shears are unclipped leaves: a geometry file can give them any
// finite value. The stroke loads with a box its row's widest wire covers, and its settings show
// each value within its row's limits (NaN, which no file can hold, at the row's minimum).
TEST_F(GeometryFiles, ValuesBeyondTheirRowsLoadAndShowWithinTheLimits) {
  // The menu refresh below writes the stroke's settings into the page's rows: later tests
  // read them as they were.
  paint_test::KeptStrokeSettings kept;
  Keep<int16_t> kicon{paintGeometryIconType};
  Keep<int32_t> ktype{paintGeometryType}, kdraw{paintGeometryDrawType}, kgrad{paintGeometryGradient},
      kinterp{paintGeometryInterpType}, kshape{paintGeometryShapeInterpType}, kblend{paintGeometryPasteBlendType},
      kshadow{paintGeometryDropShadow}, kext{paintGeometryExtrudeColour}, kopen{paintGeometryOpenPoly};
  struct Case {
    const char* name;
    int32_t type, drawType;
    const char* leaf;
    const char* value;  // null: the leaf set to NaN after the load
    NumericRecord* row;
    int32_t shown;
  } cases[] = {
      {"wire", 5, 1, "wireframe/width", "255", &paintGeometryWireWidthNumeric, 255},
      {"wire", 5, 1, "wireframe/width", "1e12", &paintGeometryWireWidthNumeric, 255},
      {"wire", 5, 1, "wireframe/width", "-1e12", &paintGeometryWireWidthNumeric, 1},
      {"wire", 5, 1, "wireframe/width", nullptr, &paintGeometryWireWidthNumeric, 1},
      {"line", 5, 0, "wireframe/width", "1e12", &paintGeometryWireWidthNumeric, 255},
      {"line", 5, 0, "wireframe/width", "-1e12", &paintGeometryWireWidthNumeric, 1},
      {"cut", 6, 0, "cutout/shadow/shear x", "1e12", &paintGeometryShadShearXNumeric, 1000},
      {"cut", 6, 0, "cutout/shadow/shear y", "-1e12", &paintGeometryShadShearYNumeric, -1000},
      {"cut", 6, 0, "cutout/shadow/shear x", nullptr, &paintGeometryShadShearXNumeric, -1000},
  };
  char name[] = "g";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.leaf + " " + (c.value ? c.value : "NaN"));
    release();
    if (c.type == 6) paste("p", 1), pasteStroke(&paintCutPasteStrokes, c.name, "p");
    else appendNew(&paintGeometryStrokes, c.name, c.type)->draw_type1 = c.drawType;
    PaintSaveGeometry(name);
    const Bytes b = fileBytes(path("g.dve"));
    std::string dve(b.begin(), b.end());
    const std::string block = std::string("Channel ") + c.name + "/" + c.leaf + "\n";
    const size_t at = dve.find(block), end = dve.find("\tEnd\n", at);
    ASSERT_NE(end, std::string::npos) << dve;
    const size_t body = at + block.size();
    if (c.value) dve.replace(body, end - body, std::string("\tValue ") + c.value + "\n");
    writeBytes(path("g.dve"), Bytes(dve.begin(), dve.end()));
    release();
    PaintLoadGeometry(name);
    PaintStroke* s = c.type == 6 ? paintCutPasteStrokes : paintGeometryStrokes;
    ASSERT_NE(s, nullptr);
    if (!c.value) {
      ChSetValue(c.type == 6 ? s->chShadShearX : s->chWireWidth, NAN);
      p_findOneStrokeBBox(s);
    }
    // The line runs from (0, 0) to (10, 0); a wire's margin is at most 255 * 1.414 + 5.
    for (float edge : s->bbox) EXPECT_LE(std::fabs(edge), 10 + 366) << edge;
    p_paintUpdateMenu(s);
    EXPECT_EQ(c.row->Value, c.shown);
  }
}

}  // namespace
