// The layer stack's files: the block of layer sections (order, current layer, the empty
// stack, a missing "EndGen", counts the file cannot hold), the older pages and single layers
// with their file names, and plain text into and out of one layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "tests/text/doc/txgen_fixture.h"
#include "tests/text/plain_fixture.h"
#include "text/textFiles.h"

using namespace txtest;

namespace {

// Rewinds before reading, so it gives the whole file wherever the writer stopped. It leaves the
// stream open and at its end, so a caller that loads from it next has to rewind again.
std::string Contents(FILE* f) {
  std::rewind(f);
  std::string out;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) out += char(c);
  return out;
}

// The stream comes back at its start, ready for a loader, and the caller closes it. The text goes
// through fputs, so it must hold no zero byte.
FILE* FileOf(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

// Only a line equal to the whole of the wanted text counts. "EndLayer" inside a layer's "Text"
// line is therefore not taken for the end of a section.
int Count(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  std::string l;
  int n = 0;
  while (std::getline(in, l)) n += l == line;
  return n;
}

// Members are built in this order and destroyed in reverse, so the font kit is there before the
// layer stack and outlives it. Each test starts with an empty stack and an empty folder of its
// own.
struct GenFiles : ::testing::Test {
  FakeKit kit;
  GenScope scope{0, 199, 0, 199};
  std::string dir;
  void SetUp() override {
    ASSERT_NE(scope.gen, nullptr);
    dir = std::string(ZELKO_TEST_TMP) + "/genfiles";
    // Files of an earlier test or run would make the "missing" names below exist, so the folder is
    // emptied before it is made.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
    // An empty vector still creates the file, with no bytes in it; the tests use this for
    // animation files that only have to exist.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

TEST_F(GenFiles, ThreeLayersSaveBottomUpAndLoadInTheSameOrder) {
  scope.Add("A");
  scope.Add("B");
  scope.Add("C");
  FILE* f = std::tmpfile();
  EXPECT_EQ(TxgSave(f), 1);
  const std::string text = Contents(f);
  EXPECT_EQ(text.rfind("NumberOfLayer 3\n", 0), 0u);
  EXPECT_EQ(Count(text, "EndLayer"), 3);
  // The last 16 characters are "EndLayer\n" (9) and "EndGen\n" (7), so nothing may follow the
  // block or stand between its two closing words.
  EXPECT_EQ(text.substr(text.size() - 16), "EndLayer\nEndGen\n");
  EXPECT_LT(text.find("Text \"A\""), text.find("Text \"B\""));
  EXPECT_LT(text.find("Text \"B\""), text.find("Text \"C\""));
  // Emptied before loading, so that the order and the count checked below can come only from the
  // file.
  TxgDocWipeAll();
  std::rewind(f);
  EXPECT_EQ(TxgLoad(f), 1);
  std::fclose(f);
  EXPECT_EQ(Order(), "ABC");
  EXPECT_EQ(OrderFromTop(), "ABC");
  EXPECT_EQ(theGen->cur, theGen->top);
  EXPECT_EQ(theGen->layerCount, 3);
}

TEST_F(GenFiles, AnEmptyStackSavesTheCountAndTheEnd) {
  FILE* f = std::tmpfile();
  EXPECT_EQ(TxgSave(f), 1);
  EXPECT_EQ(Contents(f), "NumberOfLayer 0\nEndGen\n");
  std::rewind(f);
  EXPECT_EQ(TxgLoad(f), 1);
  std::fclose(f);
  // A block with no layers is a success that leaves the stack empty, unlike the null file below,
  // which is refused.
  EXPECT_EQ(theGen->bottom, nullptr);
  EXPECT_EQ(TxgSave(nullptr), 0);
  EXPECT_EQ(TxgLoad(nullptr), 0);
}

TEST_F(GenFiles, BlocksCutShortOrLyingAboutTheirCountKeepWhatTheyHold) {
  scope.Add("A");
  scope.Add("B");
  FILE* f = std::tmpfile();
  TxgSave(f);
  const std::string text = Contents(f);
  std::fclose(f);
  TxgDocWipeAll();
  // The layer sections alone: the count line before them and "EndGen" after them are taken off, so
  // the cases can put other counts and endings around the same sections.
  const std::string sections = text.substr(text.find('\n') + 1, text.rfind("EndGen") - text.find('\n') - 1);
  // Four characters past the start of B's text line is just after the word "Text", so B's section
  // breaks off before its string. B stays in the stack as a layer without text, shown as "-".
  const std::string cut = text.substr(0, text.find("Text \"B\"") + 4);
  const size_t endA = text.find("EndLayer") + 8;
  // The 50 letters go on a line of their own between A's "EndLayer" and B's section. The load then
  // answers 0, yet B is still read.
  const std::string stray = text.substr(0, endA) + "\n" + std::string(50, 'x') + "\n" + text.substr(endA);
  // The answer and the layers kept are separate results. A count of 2147483647 over two sections
  // still succeeds if "EndGen" follows them, and a count of 1 over the same two sections takes A
  // alone and succeeds too.
  struct {
    const char* what;
    std::string file;
    int32_t answer;
    const char* layers;
  } cases[] = {
      {"no EndGen", text.substr(0, text.rfind("EndGen")), 0, "AB"},
      {"a huge count", "NumberOfLayer 2147483647\n" + sections, 0, "AB"},
      {"a huge count, then EndGen", "NumberOfLayer 2147483647\n" + sections + "EndGen\n", 1, "AB"},
      {"a section cut short", cut, 0, "A-"},
      {"a count that is no number", "NumberOfLayer\n", 0, ""},
      {"a negative count", "NumberOfLayer -3\n" + sections + "EndGen\n", 1, ""},
      {"words before the block", "Junk 12\nNumberOfLayer 1\n" + sections + "EndGen\n", 1, "A"},
      {"an over-long word between sections", stray, 0, "AB"},
  };
  for (const auto& c : cases) {
    FILE* in = FileOf(c.file);
    EXPECT_EQ(TxgLoad(in), c.answer) << c.what;
    std::fclose(in);
    EXPECT_EQ(Order(), c.layers) << c.what;
    // Each case needs an empty stack, or its layers would be mixed with those of the case before.
    TxgDocWipeAll();
  }
}

TEST_F(GenFiles, ADamagedValueInOneLayerLosesNoLayerAfterItButFailsTheBlock) {
  scope.Add("A");
  // Words of the block's ends inside a layer's text are no end of its section.
  TxDoc* b = scope.Add("B EndLayer EndGen", "Fake", 12);
  // One key on B's transform and two on its paragraph's: channel blocks of "Size 1" and
  // "Size 2", the first of each in the file.
  ChSetValue(b->xfm.rotation, 15.0f);
  // B's transform gets one key and its paragraph's gets two, so "Size 1" and "Size 2" each pick
  // out one block when the cases below raise the announced number by one.
  ChKey(b->xfm.rotation, 3.0f, 1);
  ChSetValue(b->lastPara->xfm.rotation, 25.0f);
  ChKey(b->lastPara->xfm.rotation, 4.0f, 1);
  ChKey(b->lastPara->xfm.rotation, 6.0f, 1);
  scope.Add("C");
  FILE* f = std::tmpfile();
  ASSERT_EQ(TxgSave(f), 1);
  const std::string good = Contents(f);
  std::fclose(f);
  TxgDocWipeAll();
  // Used as an anchor: the colour and paragraph type lines also occur in other layers, and joining
  // them to B's own text line makes the search find B's copy.
  const std::string textB = "Text \"B EndLayer EndGen\"\n";
  struct {
    const char* what;
    std::string from, to;
    const char* layers;  // B keeps what was read before the damaged value
  } cases[] = {
      {"a size beyond the float range", "FontSize 12", "FontSize 1e39", "A-C"},
      {"an unknown paragraph type", textB + "ParagraphType Last", textB + "ParagraphType Middle", "ABC"},
      {"a font name longer than its buffer", "FontName Fake\nFontSize 12",
       "FontName " + std::string(2000, 'x') + "\nFontSize 12", "A-C"},
      {"a colour beyond the float range", "ColourFill 100 100 100 100 \nColourOut 100 0 0 100 \nColourDrop 0 0 0 49.8039 \n" + textB,
       "ColourFill 1e39 100 100 100 \nColourOut 100 0 0 100 \nColourDrop 0 0 0 49.8039 \n" + textB, "A-C"},
      // A channel block announcing more keys than it holds fails its group, which reads on
      // to its end: the section is read whole, yet the block is not.
      {"a layer transform block short of its keys", "\tSize 1\n", "\tSize 2\n", "ABC"},
      {"a paragraph block short of its keys", "\tSize 2\n", "\tSize 3\n", "ABC"},
      // In A's section: a transform or ruler value that cannot be read ends those keywords,
      // and the layer's keywords read on to its end.
      {"a ruler margin beyond the float range", "LeftMargin 0\n", "LeftMargin 1e39\n", "ABC"},
      {"an over-long paragraph transform value", "TransformHasOffset no\nEnd\n#",
       "TransformHasOffset " + std::string(2000, 'n') + "\nEnd\n#", "ABC"},
      {"an over-long layer transform value", "TransformHasOffset no\nEnd\n\n#",
       "TransformHasOffset " + std::string(2000, 'n') + "\nEnd\n\n#", "ABC"},
  };
  for (const auto& c : cases) {
    std::string bad = good;
    // Only the first match is damaged. The check against C's text makes sure that a layer still
    // follows the damage, without which the case could not show that reading goes on.
    const size_t at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    ASSERT_LT(at, bad.find("Text \"C\"")) << c.what;
    bad.replace(at, c.from.size(), c.to);
    // "Tail" stands after the block. If the loader stopped early at the damage, the next word read
    // below would be something from inside the block.
    FILE* in = FileOf(bad + "Tail\n");
    EXPECT_EQ(TxgLoad(in), 0) << c.what;
    // The block is read to its end.
    char next[8] = "";
    EXPECT_TRUE(ChGetString(in, next)) << c.what;
    EXPECT_STREQ(next, "Tail") << c.what;
    std::fclose(in);
    EXPECT_EQ(Order(), c.layers) << c.what;
    // The damaged layer counts as well: it stays in the stack with whatever was read, so the count
    // is 3 in every case.
    EXPECT_EQ(theGen->layerCount, 3) << c.what;
    EXPECT_EQ(theGen->cur, theGen->top) << c.what;
    TxgDocWipeAll();
  }
  // Cut short in its last layer, the block still fails.
  std::string last = good;
  // The 8 characters of C's text entry give way to a size above the largest float, about 3.4e38. C
  // is left without text, and the "EndGen" that still follows does not turn the failure into a
  // success.
  last.replace(last.find("Text \"C\""), 8, "FontSize 1e39");
  FILE* in = FileOf(last);
  EXPECT_EQ(TxgLoad(in), 0);
  std::fclose(in);
  EXPECT_EQ(Order(), "AB-");
}

TEST_F(GenFiles, OlderPagesAreReadByVersionAndCount) {
  // The last argument of OlderPage is the count written in the page, independent of the texts
  // given. A count of 0 over one layer reads none and succeeds, while 2147483647 over two layers
  // keeps both but fails.
  struct {
    const char* what;
    std::vector<uint8_t> page;
    int32_t answer;
    const char* layers;
  } cases[] = {
      {"version 1.0", OlderPage(1.0f, {"A", "B"}, 2), 1, "AB"},
      {"version 0", OlderPage(0.0f, {"A"}, 1), 1, "A"},
      {"version 1.5", OlderPage(1.5f, {"A"}, 1), 0, ""},
      {"count 0", OlderPage(1.0f, {"A"}, 0), 1, ""},
      {"count -1", OlderPage(1.0f, {}, -1), 1, ""},
      {"a count above the layers", OlderPage(1.0f, {"A", "B"}, 2147483647), 0, "AB"},
  };
  for (const auto& c : cases) {
    FILE* page = std::tmpfile();
    std::fwrite(c.page.data(), 1, c.page.size(), page);
    std::rewind(page);
    EXPECT_EQ(TxgReadF(page, nullptr), c.answer) << c.what;
    std::fclose(page);
    EXPECT_EQ(Order(), c.layers) << c.what;
    TxgDocWipeAll();
  }
  // The page ends two bytes after its header text, which has to be refused rather than read as a
  // page without layers.
  FILE* shortPage = FileOf("MORVENIL TAVEX'S STUFFTEXT GENERATOR\x3f\x80");
  EXPECT_EQ(TxgReadF(shortPage, nullptr), 0);
  std::fclose(shortPage);
}

TEST_F(GenFiles, FileNamesOfPagesAndLayers) {
  Write("title.ttg", OlderPage(1.0f, {"T"}, 1));
  // An empty animation file is enough for TxgRead; TxgReadNoAnim takes the same three names.
  Write("title.atg", {});
  for (const char* name : {"title.ttg", "title.atg", "title"}) {
    EXPECT_EQ(TxgRead(Path(name).c_str()), 1) << name;
    EXPECT_EQ(Order(), "T") << name;
    // Without this the second read would add to, or be confused with, the layers of the first.
    TxgDocWipeAll();
    EXPECT_EQ(TxgReadNoAnim(Path(name).c_str()), 1) << name;
    TxgDocWipeAll();
  }
  // Without its animation file a page is not read by TxgRead.
  Write("other.ttg", OlderPage(1.0f, {"O"}, 1));
  EXPECT_EQ(TxgRead(Path("other").c_str()), 0);
  EXPECT_EQ(TxgReadNoAnim(Path("other").c_str()), 1);
  EXPECT_EQ(TxgRead(Path("missing").c_str()), 0);
  TxgDocWipeAll();

  auto layer = [](const std::string& text) {
    PlainFile p;
    p.Head(XfmValues{}, 0, int32_t(text.size()));
    p.Chars(text);
    return p.w.take();
  };
  // The two files differ in their one letter, so the text read back tells which file a name led
  // to.
  Write("title.txt", layer("t"));
  Write("title.doc.txt", layer("d"));
  struct {
    const char* path;
    const char* text;  // of the layer read, or null when none
  } noAnim[] = {{"title.txt", "t|"}, {"title", "t|"}, {"title.doc", "d|"}, {"title.txa", nullptr}};
  // "title.doc" leads to title.doc.txt, so ".doc" is kept as part of the base name. "title.txa"
  // gives no layer here although title.txt exists, while TxgReadDoc below accepts that name.
  for (const auto& c : noAnim) {
    TxDoc* doc = TxdReadNoAnim(Path(c.path).c_str(), theGen->att);
    EXPECT_EQ(doc != nullptr, c.text != nullptr) << c.path;
    if (doc && c.text) {
      EXPECT_EQ(Text(doc), c.text) << c.path;
    }
    TxDocKill(doc);
  }
  // A single layer with animation: base.txt and base.txa.
  EXPECT_EQ(TxgReadDoc(Path("title.doc").c_str()), 0);
  Write("title.txa", {});
  EXPECT_EQ(TxgReadDoc(Path("title.txa").c_str()), 1);
  EXPECT_EQ(Order(), "t");
}

TEST_F(GenFiles, PlainTextIntoALayerReplacesItsSelection) {
  // No layer has been added yet and in.txt has not been written, so there is nothing to import
  // into or from.
  EXPECT_EQ(TxgCurImportAscii(Path("in.txt").c_str()), 0);
  // The selection "bc", made either way round.
  struct {
    const char* name;
    int cursor, selEnd;
  } cases[] = {{"forwards", 1, 2}, {"backwards", 2, 1}};
  // Declared outside the loop because the checks after it go on with the layer of the last case,
  // which is also the current one that TxgCurImportAscii fills.
  TxDoc* doc = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc = scope.Add("abcd");
    TxdSelSet(doc, Nth(doc, c.cursor), Nth(doc, c.selEnd));
    // A failed import keeps the same characters selected.
    EXPECT_EQ(TxdImportAscii(Path("missing.txt").c_str(), doc), 0);
    EXPECT_EQ(Text(doc), "abcd|");
    // Comparing the two ends as sorted pairs leaves open which of them is the cursor: only the
    // selected characters count, not the direction of the selection.
    EXPECT_EQ(std::minmax(doc->curTok, doc->selEnd), std::minmax(Nth(doc, 1), Nth(doc, 2)));
    // There is no line feed after "Z", so the rest of the old paragraph joins it: "a" + "XY", a
    // break, then "Z" + "d".
    FILE* f = FileOf("XY\nZ");
    EXPECT_EQ(TxdImportAsciiF(f, doc), 1);
    std::fclose(f);
    EXPECT_EQ(Text(doc), "aXY|Zd|");
    EXPECT_EQ(Check(doc), "");
  }
  EXPECT_EQ(TxdImportAsciiF(nullptr, nullptr), 0);
  // A file that cannot be read leaves the selection.
  TxdSelSet(doc, Nth(doc, 0), Nth(doc, 0));
  EXPECT_EQ(TxdImportAscii(Path("missing.txt").c_str(), doc), 0);
  EXPECT_EQ(Text(doc), "aXY|Zd|");
  // Token 5 is "d", counting the paragraph end after "Y" as token 3. The import below goes in
  // before it and leaves "a" alone, so moving the cursor has dropped the selection made above.
  TxdCurSet(doc, Nth(doc, 5));

  Write("in.txt", {'!', '\n'});
  EXPECT_EQ(TxgCurImportAscii(Path("in.txt").c_str()), 1);
  EXPECT_EQ(Text(doc), "aXY|Z!|d|");
  EXPECT_EQ(TxdExportAscii(Path("out.txt").c_str(), doc), 1);
  FILE* out = std::fopen(Path("out.txt").c_str(), "r");
  EXPECT_EQ(Contents(out), "aXY\nZ!\nd\n");
  std::fclose(out);
  EXPECT_EQ(TxdExportAscii(Path("out.txt").c_str(), nullptr), 0);
  EXPECT_EQ(TxdExporttAsciiF(nullptr, doc), 0);
}

TEST_F(GenFiles, AReadThatFailsImportsNothing) {
  TxDoc* doc = scope.Add("xyzw");
  // A stream that gives "ab", then fails.
  struct Source {
    const char* bytes;
    size_t left;
  } source{"ab", 2};
  // Only the read function is set; the others stay null, so closing the stream leaves the local
  // source alone.
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    // Returning 0 here would mean an ordinary end of file and "ab" would be a complete import.
    // Returning -1 with errno set makes it a read error.
    if (!s->left) {
      errno = EIO;
      return -1;
    }
    const size_t n = std::min(size, s->left);
    std::memcpy(buffer, s->bytes, n);
    s->bytes += n, s->left -= n;
    return ssize_t(n);
  };
  const std::string folder = Path("folder.txt");
  std::filesystem::create_directory(folder);
  struct {
    const char* what;
    int error;
  } cases[] = {{"a stream failing after two bytes", EIO}, {"a directory", EISDIR}};
  for (const auto& c : cases) {
    TxdSelSet(doc, Nth(doc, 1), Nth(doc, 2));
    // Cleared so that the error checked below must come from this import and not from the case
    // before.
    errno = 0;
    int32_t answer;
    if (c.error == EIO) {
      FILE* f = fopencookie(&source, "r", io);
      answer = TxdImportAsciiF(f, doc);
      // Checked before fclose, which may change errno.
      EXPECT_EQ(errno, c.error) << c.what;
      std::fclose(f);
    } else {
      // On Linux a directory can be opened for reading and fails only at the first read, so this
      // too is a failure after a successful open.
      answer = TxgCurImportAscii(folder.c_str());
      EXPECT_EQ(errno, c.error) << c.what;
    }
    EXPECT_EQ(answer, 0) << c.what;
    // The two bytes that arrived before the failure must not show up, and "y" and "z" must still
    // be there: the selection is not deleted until the whole input has been read.
    EXPECT_EQ(Text(doc), "xyzw|") << c.what;
    EXPECT_EQ(doc->selEnd, Nth(doc, 2)) << c.what;
    EXPECT_EQ(Check(doc), "") << c.what;
  }
}

TEST_F(GenFiles, ALayerChannelThatCannotBeWrittenFailsTheSave) {
  TxDoc* a = scope.Add("A");
  scope.Add("B");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The transparency clips to 0 ... 100, so only NaN leaves it no number.
  struct {
    const char* what;
    ChannelStruct* leaf;
    float value;
  } cases[] = {
      {"the layer's rotation NaN", a->xfm.rotation, nan},
      {"the layer's rotation infinite", a->xfm.rotation, inf},
      {"the layer's transparency NaN", a->transparency, nan},
      {"a paragraph's rotation infinite", a->lastPara->xfm.rotation, -inf},
      {"a paragraph's leading NaN", a->lastPara->ruler.leading, nan},
  };
  for (const auto& c : cases) {
    // The old value is put back after each case, so only one channel is bad at a time. The save
    // after the loop then shows that the stack can be written again once all the values are
    // numbers.
    const float kept = c.leaf->value;
    ChSetValue(c.leaf, c.value);
    FILE* f = std::tmpfile();
    EXPECT_EQ(TxgSave(f), 0) << c.what;
    // The other sections are written whole: the block still reads.
    const std::string text = Contents(f);
    std::fclose(f);
    EXPECT_EQ(Count(text, "EndLayer"), 2) << c.what;
    EXPECT_NE(text.find("Text \"B\""), std::string::npos) << c.what;
    ChSetValue(c.leaf, kept);
  }
  FILE* f = std::tmpfile();
  EXPECT_EQ(TxgSave(f), 1);
  std::fclose(f);
}

}  // namespace
