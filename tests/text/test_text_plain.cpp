// The "TEXT PLAIN" reader over files built here with big-endian encoders: versions, the
// transform and paragraph blocks, the records and their attributes, 16-bit codes, the
// companion channel file, and the rejections: every cut of a file, a record of kind 0, a run
// of 0xff bytes, font names too long to hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/tools.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "platform/bytes/bigendian.h"
#include "tests/text/doc/txdoc_fixture.h"
#include "tests/text/plain_fixture.h"
#include "text/doc/txEdit.h"
#include "text/textFiles.h"

using namespace txtest;

namespace {

TxDoc* Read(const std::vector<uint8_t>& bytes, TxAtt* att, FILE* channels = nullptr) {
  FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  TxDoc* doc = TxReadF(f, channels, att);
  std::fclose(f);
  return doc;
}

// "ab" in the style of record 0, "c" in that of record 1 and a 16-bit code, over two
// paragraphs whose blocks differ: 6 items.
std::vector<uint8_t> Sample(float version = 1.0f) {
  PlainFile p(version);
  XfmValues doc;
  doc.leaves[0] = 10, doc.leaves[1] = 1, doc.leaves[2] = 2;
  doc.translation[0] = 5, doc.translation[1] = 6;
  doc.centre[0] = 7, doc.centre[1] = 8;
  p.Head(doc, 1, 6);
  p.Style(0);
  p.Record(3), p.w.f32(24);
  p.Record(1), p.w.u32(0x11223344u), p.w.u32(0x55667788u), p.w.u32(0x99aabbccu);
  p.Chars("ab");
  XfmValues first;
  first.leaves[0] = 45;
  p.Paragraph(first, Justify_Just, 10, 2, 300);
  p.Style(1);
  p.Record(6), p.w.f32(15);
  p.Record(8), p.w.f32(3);
  p.Record(7);
  p.Record(42);
  p.Chars("c");
  p.w.u8(0xff), p.w.u8(0x41);
  p.Paragraph(XfmValues{}, Justify_Right, 20, 0, 400);
  return p.w.take();
}

TEST(TextPlainFile, VersionsFromZeroToOneAreRead) {
  DocFixture fx;
  struct {
    float version;
    bool read;
  } cases[] = {{1.0f, true}, {0.0f, true}, {0.5f, true}, {1.5f, false}, {-1.0f, false}};
  for (const auto& c : cases) {
    TxDoc* doc = Read(Sample(c.version), fx.att);
    EXPECT_EQ(doc != nullptr, c.read) << c.version;
    TxDocKill(doc);
  }
  PlainFile other(1.0f, "TEXT OTHER");
  other.Head(XfmValues{}, 0, 0);
  EXPECT_EQ(Read(other.w.take(), fx.att), nullptr);
}

TEST(TextPlainFile, RecordsSetTheAttributesAndParagraphBlocksTheRulers) {
  DocFixture fx;
  TxDoc* doc = Read(Sample(), fx.att);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Check(doc), "");
  ASSERT_EQ(Text(doc), std::string("ab|c\x41|"));
  EXPECT_EQ(ParaCount(doc), 2);
  // Style 0 reads as Fill, 1 as Underline and Fill.
  EXPECT_EQ(Nth(doc, 0)->style, TxStyleFill);
  EXPECT_EQ(Nth(doc, 3)->style, TxStyleUnderline | TxStyleFill);
  EXPECT_EQ(Nth(doc, 4)->code, 0xff41);
  EXPECT_EQ(Nth(doc, 0)->fontSize, 24);
  EXPECT_EQ(Nth(doc, 0)->fill, 0x11223344u);
  EXPECT_EQ(Nth(doc, 0)->outline, 0x55667788u);
  EXPECT_EQ(Nth(doc, 0)->drop, 0x99aabbccu);
  EXPECT_EQ(Nth(doc, 3)->italic, 15);
  EXPECT_EQ(Nth(doc, 3)->kern, 3);
  // The last block completes the last paragraph: its end takes the current attributes.
  EXPECT_EQ(doc->lastTok->style, TxStyleUnderline | TxStyleFill);
  EXPECT_EQ(doc->lastTok->kern, 3);
  TxPara* first = doc->firstPara;
  EXPECT_EQ(first->ruler.justification, Justify_Just);
  EXPECT_EQ(first->ruler.leftMargin, 10);
  EXPECT_EQ(first->ruler.leftIndent, 2);
  EXPECT_EQ(first->ruler.rightMargin, 300);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(first->xfm.rotation), 45);
  EXPECT_EQ(doc->lastPara->ruler.justification, Justify_Right);
  EXPECT_EQ(doc->lastPara->ruler.rightMargin, 400);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->lastPara->ruler.shadows.translationX), 5);
  // The document's block: leaves, the translation set once more, the centre; centred.
  EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.rotation), 10);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationX), 5);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationY), 6);
  EXPECT_EQ(doc->xfm.centre[0], 7);
  EXPECT_EQ(doc->xfm.centre[1], 8);
  EXPECT_EQ(doc->xfm.offset, doc->centre);
  TxDocKill(doc);
}

// The last paragraph block gives the document's last paragraph end its font, in which it is
// measured: an empty document, or one that ends in an empty paragraph, has the height of a
// line in that font, as the same text typed has.
TEST(TextPlainFile, AnEmptyLastParagraphHasTheHeightOfItsFont) {
  DocFixture fx;
  for (const char* text : {"", "ab"}) {
    SCOPED_TRACE(text);
    const bool inside = *text != '\0';  // "ab" and an empty paragraph after it
    PlainFile p;
    p.Head(XfmValues{}, 0, int32_t(std::strlen(text)) + 1 + inside);
    p.Font("Fake");
    p.Record(3), p.w.f32(24);
    p.Chars(text);
    if (inside) p.Paragraph(XfmValues{}, Justify_Left, 0, 0, 400);
    p.Paragraph(XfmValues{}, Justify_Left, 0, 0, 400);
    TxDoc* doc = Read(p.w.take(), fx.att);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Text(doc), inside ? "ab||" : "|");
    TxDoc* typed = fx.Make("Fake", 24);
    Type(typed, inside ? "ab\n" : "");
    TxDocPaginateAll(typed);
    EXPECT_EQ(doc->lastTok->max[1], typed->lastTok->max[1]);
    EXPECT_GT(doc->lastPara->lastLine->height, 0);
    EXPECT_EQ(doc->lastPara->lastLine->height, typed->lastPara->lastLine->height);
    EXPECT_EQ(doc->lastPara->lastLine->height, doc->firstPara->firstLine->height);
    TxDocKill(typed);
    TxDocKill(doc);
  }
}

TEST(TextPlainFile, EveryCutOfTheFileIsRejectedWithNothingLeft) {
  DocFixture fx;
  const std::vector<uint8_t> whole = Sample();
  for (size_t n = 0; n < whole.size(); ++n) {
    TxDoc* doc = Read(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)), fx.att);
    EXPECT_EQ(doc, nullptr) << n;
    TxDocKill(doc);
  }
  EXPECT_EQ(fx.att->fontHead, nullptr);
}

TEST(TextPlainFile, BadRecordsRejectTheFile) {
  DocFixture fx;
  auto body = [](void (*fill)(PlainFile&), int32_t count) {
    PlainFile p;
    p.Head(XfmValues{}, 0, count);
    fill(p);
    return p.w.take();
  };
  struct {
    const char* what;
    void (*fill)(PlainFile&);
    int32_t count;
    bool read;
  } cases[] = {
      {"kind 0", [](PlainFile& p) { p.Chars("a"), p.Record(0), p.Chars("b"); }, 2, false},
      {"a run of 0xff", [](PlainFile& p) { p.Chars("\xff\xff\xff\xff\xff\xff\x41"); }, 1, false},
      {"0xff and one byte", [](PlainFile& p) { p.Chars("\xff\x41"); }, 1, true},
      {"a font name of 1024 bytes", [](PlainFile& p) { p.Font(std::string(1024, 'x')), p.Chars("a"); }, 1, false},
      {"a font name of 1023 bytes", [](PlainFile& p) { p.Font(std::string(1023, 'x')), p.Chars("a"); }, 1, true},
      {"a negative font name length", [](PlainFile& p) { p.Record(2), p.w.i32(-1), p.Chars("a"); }, 1, false},
      {"more items than the file holds", [](PlainFile& p) { p.Chars("abc"); }, 1000000, false},
      {"no items", [](PlainFile& p) { p.Chars("abc"); }, -5, true},
  };
  for (const auto& c : cases) {
    TxDoc* doc = Read(body(c.fill, c.count), fx.att);
    EXPECT_EQ(doc != nullptr, c.read) << c.what;
    if (doc) {
      EXPECT_EQ(Check(doc), "") << c.what;
    }
    TxDocKill(doc);
  }
}

TEST(TextPlainFile, FloatsThatAreNoNumberRejectTheFile) {
  DocFixture fx;
  // "a" and one paragraph block, with v at one float of the file.
  enum Where { DocLeaf, DocTranslation, DocCentre, ParaLeaf, Margin, RulerLeaf, Size, Italic, Kern };
  auto file = [](Where where, float v) {
    PlainFile p;
    XfmValues doc, para;
    if (where == DocLeaf) doc.leaves[0] = v;
    if (where == DocTranslation) doc.translation[1] = v;
    if (where == DocCentre) doc.centre[0] = v;
    if (where == ParaLeaf) para.leaves[4] = v;
    p.Head(doc, 0, 2);
    if (where == Size) p.Record(3), p.w.f32(v);
    if (where == Italic) p.Record(6), p.w.f32(v);
    if (where == Kern) p.Record(8), p.w.f32(v);
    p.Chars("a");
    p.Record(5);
    p.Xfm(para);
    p.w.i32(Justify_Left);
    p.w.f32(where == Margin ? v : 0), p.w.f32(0), p.w.f32(500);
    for (int i = 0; i < 20; ++i) p.w.f32(where == RulerLeaf && i == 1 ? v : i == 12 || i == 13 ? 100.0f : 0.0f);
    p.w.f32(0), p.w.f32(0);
    return p.w.take();
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (Where where : {DocLeaf, DocTranslation, DocCentre, ParaLeaf, Margin, RulerLeaf, Size, Italic, Kern}) {
    for (const float v : {nan, inf, -inf}) {
      TxDoc* doc = Read(file(where, v), fx.att);
      EXPECT_EQ(doc, nullptr) << where << " " << v;
      TxDocKill(doc);
    }
    // The largest float is a number like any other.
    TxDoc* doc = Read(file(where, std::numeric_limits<float>::max()), fx.att);
    EXPECT_NE(doc, nullptr) << where;
    if (doc) {
      EXPECT_EQ(Text(doc), "a|") << where;
    }
    TxDocKill(doc);
  }
}

TEST(TextPlainFile, TheChannelFileGivesTheGroupsTheirKeys) {
  DocFixture fx;
  // The companion file: each group's channels, then words up to "End", in reading order.
  TxDoc* model = fx.Make();
  ChSetValue(model->xfm.rotation, 5);
  ChKey(model->xfm.rotation, 1, 1);
  ChSetValue(model->xfm.rotation, 50);
  ChKey(model->xfm.rotation, 10, 1);
  ChSetValue(model->lastPara->ruler.leading, 3);
  ChKey(model->lastPara->ruler.leading, 4, 1);
  FILE* saved = std::tmpfile();
  ChSaveGroupAscii(saved, model->xfm.group);
  std::fputs("TransformCenterX 0 End\n", saved);
  ChSaveGroupAscii(saved, model->lastPara->xfm.group);
  std::fputs("End\n", saved);
  ChSaveGroupAscii(saved, model->lastPara->ruler.group);
  std::fputs("End\n", saved);
  std::rewind(saved);
  std::string companion;
  for (int c = std::fgetc(saved); c != EOF; c = std::fgetc(saved)) companion += char(c);
  std::fclose(saved);
  TxDocKill(model);

  PlainFile p;
  p.Head(XfmValues{}, 0, 2);
  p.Chars("a");
  p.Paragraph(XfmValues{}, Justify_Left, 0, 0, 500);
  const std::vector<uint8_t> bytes = p.w.take();
  // A channel block announcing more keys than it holds fails its group: the file is
  // rejected, as for a damaged value of the binary file.
  struct {
    const char* what;
    std::string from, to;
    bool read;
  } cases[] = {
      {"the whole file", "", "", true},
      {"the document transform block short of its keys", "\tSize 2\n", "\tSize 3\n", false},
      {"the ruler block short of its keys", "\tSize 1\n", "\tSize 2\n", false},
  };
  for (const auto& c : cases) {
    std::string text = companion;
    if (!c.from.empty()) {
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.what;
      text.replace(at, c.from.size(), c.to);
    }
    FILE* channels = std::tmpfile();
    std::fputs(text.c_str(), channels);
    std::rewind(channels);
    TxDoc* doc = Read(bytes, fx.att, channels);
    std::fclose(channels);
    EXPECT_EQ(doc != nullptr, c.read) << c.what;
    if (doc) {
      EXPECT_EQ(doc->xfm.rotation->size, 2);
      EXPECT_FLOAT_EQ(ChGetInterpolatedValue(doc->xfm.rotation, 10), 50);
      EXPECT_EQ(doc->lastPara->ruler.leading->size, 1);
    }
    TxDocKill(doc);
  }
}

TEST(TextPlainFile, PathsThatCannotBeOpenedGiveNull) {
  DocFixture fx;
  const std::string path = std::string(ZELKO_TEST_TMP) + "/plain.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  const std::vector<uint8_t> bytes = Sample();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  TxDoc* doc = TxRead(path.c_str(), nullptr, fx.att);
  EXPECT_NE(doc, nullptr);
  TxDocKill(doc);
  EXPECT_EQ(TxRead(path.c_str(), "/nonexistent/plain.txa", fx.att), nullptr);
  EXPECT_EQ(TxRead("/nonexistent/plain.txt", nullptr, fx.att), nullptr);
}

}  // namespace
