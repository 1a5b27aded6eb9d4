// The text layer section with the fake font kit: the writer's lines for the edge cases (the
// empty document whole, the others with each channel section as one line), colour
// percentages, escaped text, a round trip of attributes, rulers, keys and centring, and the
// reader on sections it did not write: cut short, crafted values, over-long strings and
// transform centres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "channels/channel.h"
#include "tests/support/test_tmp.h"
#include "tests/text/doc/txdoc_fixture.h"
#include "text/doc/txEdit.h"
#include "text/textFiles.h"

using namespace txtest;

namespace {

std::string Saved(TxDoc* doc) {
  FILE* f = std::tmpfile();
  LibTextSaveDoc(f, doc);
  std::rewind(f);
  std::string out;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) out += char(c);
  std::fclose(f);
  return out;
}

// The text with every channel section ("Channel" ... "ChannelEnd") as the line "[channels]",
// without comment and blank lines.
std::string Skeleton(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (inSection) {
      inSection = line != "ChannelEnd";
      continue;
    }
    if (line.rfind("Channel ", 0) == 0) {
      inSection = true;
      out += "[channels]\n";
    } else if (!line.empty() && line[0] != '#') {
      out += line + "\n";
    }
  }
  return out;
}

// The lines of the document's own data: from "DocWidth" to "EndLayer", paragraph sections
// left out (each shown by its "ParagraphType" line).
std::string Data(const std::string& text) {
  std::istringstream in(Skeleton(text));
  std::string line, out;
  bool data = false;
  int ends = 0;  // "End" lines of a paragraph section still to come
  while (std::getline(in, line)) {
    if (line.rfind("DocWidth", 0) == 0) data = true;
    if (!data) continue;
    if (ends > 0) {
      if (line == "End") --ends;
      continue;
    }
    out += line + "\n";
    // A paragraph section ends with its transform's "End" and its ruler's.
    if (line.rfind("ParagraphType", 0) == 0) ends = 2;
  }
  return out;
}

TxDoc* Loaded(const std::string& text, TxAtt* att, int32_t* complete = nullptr) {
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  TxDoc* doc = LibTextLoadDoc(f, att, complete);
  std::fclose(f);
  return doc;
}

const char Head[] =
    "DocWidth 1000\nDocHeight -1000\nFontName Fake\nFontSize 10\nFontStyle Fill\n"
    "ColourFill 100 0 0 100 \nColourOut 0 100 0 100 \nColourDrop 0 0 0 100 \n";

TEST(TextLayerFile, AnEmptyDocumentWritesItsChannelsBoxParagraphEndAndEndLayer) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  std::ifstream golden(ZELKO_SOURCE_PATH("/tests/text/fixtures/empty-layer.txt"));
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(Saved(doc), expected.str());
  TxDocKill(doc);
}

TEST(TextLayerFile, WriterLinesForTheEdgeCases) {
  DocFixture fx;
  // Two paragraphs in one style.
  TxDoc* doc = fx.Make();
  Type(doc, "ab\ncd");
  EXPECT_EQ(Data(Saved(doc)), std::string(Head) +
                                  "Text \"ab\"\nParagraphType Inside\n"
                                  "Text \"cd\"\nParagraphType Last\nEndLayer\n");
  // Each paragraph section: its channels, transform keywords, ruler.
  EXPECT_NE(Skeleton(Saved(doc)).find("ParagraphType Inside\n[channels]\nTransformHasOffset no\n"
                                      "End\nJustification Justify_Left\nLeftMargin 0\n"
                                      "LeftIndent 0\nRightMargin 500\nEnd\nText \"cd\"\n"),
            std::string::npos);
  TxDocKill(doc);

  // A fill change inside a word: two "Text" lines around the three colour lines.
  doc = fx.Make();
  Type(doc, "wo");
  doc->curFill = 0xff00ff00u;
  Type(doc, "rd");
  EXPECT_EQ(Data(Saved(doc)), std::string(Head) +
                                  "Text \"wo\"\nColourFill 0 100 0 100 \nColourOut 0 100 0 100 \n"
                                  "ColourDrop 0 0 0 100 \nText \"rd\"\n"
                                  "ColourFill 100 0 0 100 \nColourOut 0 100 0 100 \n"
                                  "ColourDrop 0 0 0 100 \nParagraphType Last\nEndLayer\n");
  TxDocKill(doc);

  // 1030 characters: one run of 1023, then the other 7.
  doc = fx.Make();
  Type(doc, std::string(1030, 'x'));
  EXPECT_EQ(Data(Saved(doc)), std::string(Head) + "Text \"" + std::string(1023, 'x') +
                                  "\"\nText \"xxxxxxx\"\nParagraphType Last\nEndLayer\n");
  TxDocKill(doc);

  // An empty style set writes no "FontStyle" line, but ends the text before it; on reading
  // the character takes the style in force.
  doc = fx.Make();
  Type(doc, "a");
  doc->curStyle = 0;
  Type(doc, "b");
  doc->curStyle = TxStyleFill;
  const std::string text = Saved(doc);
  EXPECT_EQ(Data(text), std::string(Head) + "Text \"a\"\nText \"b\"\nFontStyle Fill\n"
                                            "ParagraphType Last\nEndLayer\n");
  TxDoc* back = Loaded(text, fx.att);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Text(back), "ab|");
  EXPECT_EQ(Nth(back, 1)->style, TxStyleFill);
  TxDocKill(back);
  TxDocKill(doc);
}

TEST(TextLayerFile, AFontTheKitCannotNameIsWrittenAsHelvetica) {
  DocFixture fx;
  for (const char* font : {"", "Missing"}) {
    TxDoc* doc = fx.Make(font);
    Type(doc, "a");
    const std::string text = Saved(doc);
    EXPECT_NE(text.find("\nFontName Helvetica\nFontSize 10\n"), std::string::npos) << font;
    TxDocKill(doc);
  }
}

TEST(TextLayerFile, ColourBytesSurviveTheirPercentagesExactly) {
  for (uint32_t byte : {0u, 1u, 127u, 128u, 254u, 255u}) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(LibTextColourPercent(byte)));
    EXPECT_EQ(LibTextColourByte(std::strtof(text, nullptr)), byte) << text;
  }
  // Percentages outside 0 ... 100 are clamped.
  struct {
    float percent;
    uint32_t byte;
  } clamped[] = {{-5, 0}, {150, 255}, {100, 255}, {50, 128},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : clamped) EXPECT_EQ(LibTextColourByte(c.percent), c.byte) << c.percent;

  DocFixture fx;
  TxDoc* doc = Loaded("Channel rotation\nEnd\nChannelEnd\nEnd\n"
                      "ColourFill 150 -5 50 100\nText \"a\"\nEndLayer\n",
                      fx.att);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Nth(doc, 0)->fill, 0xff8000ffu);  // red 255, green 0, blue 128, alpha 255
  TxDocKill(doc);
}

TEST(TextLayerFile, QuotesAndBackslashesInTheTextAreEscapedAndReadBack) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  Type(doc, "say \"hi\" \\ ok\nnext");
  const std::string text = Saved(doc);
  EXPECT_NE(text.find("Text \"say \\\"hi\\\" \\\\ ok\"\n"), std::string::npos);
  int32_t complete = 0;
  TxDoc* back = Loaded(text, fx.att, &complete);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(Text(back), "say \"hi\" \\ ok|next|");
  EXPECT_EQ(Check(back), "");
  TxDocKill(back);
  TxDocKill(doc);
}

// A page of a writer that escaped nothing reads as written: a backslash before any other
// character is one, and so is one before the quote that ends the line; the sections after it
// are still sections.
TEST(TextLayerFile, TextWrittenWithoutEscapesReadsAsWritten) {
  const struct {
    const char* line;
    const char* text;
  } cases[] = {
      {"Text \"C:\\dir\"\n", "C:\\dir|"},
      {"Text \"end\\\"\n", "end\\|"},
      {"Text \"a\\\\b\"\n", "a\\b|"},   // this writer's escaped backslash
      {"Text \"q\\\"x\"\n", "q\"x|"},      // and escaped quote
      {"Text \"q\\\"\"\n", "q\"|"},        // an escaped quote last in the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    DocFixture fx;
    int32_t complete = 0;
    TxDoc* doc = Loaded(std::string("Channel rotation\nEnd\nChannelEnd\nEnd\n") + c.line + "EndLayer\n", fx.att,
                        &complete);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(Text(doc), c.text);
    TxDocKill(doc);
  }
}

// The last paragraph end gets its font from the file and is measured in it: an empty layer,
// or one that ends in an empty paragraph, keeps the height of its last line.
TEST(TextLayerFile, AnEmptyLastParagraphKeepsItsHeight) {
  for (const char* text : {"", "ab\n"}) {
    SCOPED_TRACE(text);
    DocFixture fx;
    TxDoc* doc = fx.Make("Fake", 24);
    Type(doc, text);
    TxDocPaginateAll(doc);
    TxDoc* back = Loaded(Saved(doc), fx.att);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->lastTok->max[1], doc->lastTok->max[1]);
    EXPECT_GT(back->lastPara->lastLine->height, 0);
    EXPECT_EQ(back->lastPara->lastLine->height, doc->lastPara->lastLine->height);
    EXPECT_EQ(back->min[1], doc->min[1]);
    TxDocKill(back);
    TxDocKill(doc);
  }
}

TEST(TextLayerFile, AttributesRulersKeysAndCentringMakeTheRoundTrip) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  Type(doc, "a");
  doc->curFontSize = 24, doc->curItalic = 12.5f, doc->curKern = 3;
  doc->curStyle = TxStyleUnderline | TxStyleOutline | TxStyleDropShadow;
  doc->curFill = 0x80402010u, doc->curOutline = 0x01fe7f00u, doc->curDrop = 0xffffffffu;
  Type(doc, "b\nc");
  TxPara* first = doc->firstPara;
  first->ruler.justification = Justify_Title_Centre;
  first->ruler.leftMargin = 12, first->ruler.leftIndent = 4, first->ruler.rightMargin = 321.5f;
  ChSetValue(first->xfm.rotation, 30);
  ChKey(first->xfm.rotation, 1, 1);
  ChSetValue(first->xfm.rotation, 90);
  ChKey(first->xfm.rotation, 10, 1);
  ChSetValue(doc->transparency, 40);
  ChKey(doc->transparency, 5, 1);
  ChSetValue(doc->lastPara->ruler.leading, 7);
  TxDocPaginateAll(doc);
  TxdDocSetCentred(doc, 1);
  TxXfmSetOffset(&first->xfm, first->centre, 1);
  doc->max[0] = 640;

  const std::string text = Saved(doc);
  int32_t complete = 0;
  TxDoc* back = Loaded(text, fx.att, &complete);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(Check(back), "");
  ASSERT_EQ(Text(back), "ab|c|");
  for (int i : {0, 1, 3}) {
    const TxTok* want = Nth(doc, i);
    const TxTok* got = Nth(back, i);
    EXPECT_EQ(got->fontSize, want->fontSize) << i;
    EXPECT_EQ(got->italic, want->italic) << i;
    EXPECT_EQ(got->kern, want->kern) << i;
    EXPECT_EQ(got->style, want->style) << i;
    EXPECT_EQ(got->fill, want->fill) << i;
    EXPECT_EQ(got->outline, want->outline) << i;
    EXPECT_EQ(got->drop, want->drop) << i;
  }
  TxPara* gotFirst = back->firstPara;
  EXPECT_EQ(gotFirst->ruler.justification, Justify_Title_Centre);
  EXPECT_EQ(gotFirst->ruler.leftMargin, 12);
  EXPECT_EQ(gotFirst->ruler.leftIndent, 4);
  EXPECT_EQ(gotFirst->ruler.rightMargin, 321.5f);
  EXPECT_EQ(gotFirst->xfm.rotation->size, 2);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(gotFirst->xfm.rotation, 10), 90);
  EXPECT_EQ(back->transparency->size, 1);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(back->lastPara->ruler.leading), 7);
  EXPECT_EQ(back->xfm.offset, back->centre);
  EXPECT_EQ(gotFirst->xfm.offset, gotFirst->centre);
  EXPECT_EQ(gotFirst->xfm.pivot, 1);
  EXPECT_EQ(back->lastPara->xfm.offset, nullptr);
  EXPECT_EQ(back->max[0], 640);
  // Written again, the section is the same but for the font the library could not load.
  auto withoutFont = [](const std::string& s) {
    std::istringstream in(s);
    std::string line, out;
    while (std::getline(in, line))
      if (line.rfind("FontName", 0) != 0) out += line + "\n";
    return out;
  };
  EXPECT_EQ(withoutFont(Saved(back)), withoutFont(text));
  TxDocKill(back);
  TxDocKill(doc);
}

TEST(TextLayerFile, ASectionCutShortGivesWhatWasRead) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  Type(doc, "ab\ncd");
  const std::string text = Saved(doc);
  TxDocKill(doc);
  struct {
    const char* cutAfter;  // the section up to and with this text
    const char* read;
  } cases[] = {
      {"Text \"ab\"\n", "ab|"},
      {"ParagraphType Inside\n", "ab||"},
      {"Text \"cd\"\n", "ab|cd|"},
      {"Text \"c", "ab|c|"},
      {"DocWidth 1000\n", "|"},
  };
  for (const auto& c : cases) {
    const size_t at = text.find(c.cutAfter);
    ASSERT_NE(at, std::string::npos) << c.cutAfter;
    int32_t complete = 1;
    TxDoc* cut = Loaded(text.substr(0, at + std::strlen(c.cutAfter)), fx.att, &complete);
    ASSERT_NE(cut, nullptr) << c.cutAfter;
    EXPECT_EQ(complete, 0) << c.cutAfter;
    EXPECT_EQ(Text(cut), c.read) << c.cutAfter;
    EXPECT_EQ(Check(cut), "") << c.cutAfter;
    TxDocKill(cut);
  }
  // A value that cannot be read ends the section there.
  int32_t complete = 1;
  TxDoc* bad = Loaded("Channel rotation\nEnd\nChannelEnd\nEnd\nText \"ab\"\nFontSize\n", fx.att,
                      &complete);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(complete, 0);
  EXPECT_EQ(Text(bad), "ab|");
  TxDocKill(bad);
  // Nothing but white space left: no section.
  EXPECT_EQ(Loaded("", fx.att), nullptr);
  EXPECT_EQ(Loaded(" \n\t\n", fx.att), nullptr);
}

TEST(TextLayerFile, TheReaderTakesWhatTheWriterNeverWrites) {
  DocFixture fx;
  // A "Text" string far longer than the writer's runs is read whole; a line feed in it is
  // dropped, not taken for a paragraph end.
  std::string text = "Channel rotation\nEnd\nChannelEnd\nTransformCenterX 12.5\nTransformCenterY -4\n"
                     "Junk words\nEnd\nText \"" +
                     std::string(5000, 'q') + "\n\"\nFontStyle Underline&Fill\nText \"u\"\n"
                     "FontStyle Fill\nText \"f\"\nFontStyle Bogus\nText \"g\"\n"
                     "DocHeight 12345\nEndLayer\n";
  int32_t complete = 0;
  TxDoc* doc = Loaded(text, fx.att, &complete);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(doc->tokCount, 5004);
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(doc->xfm.centre[0], 12.5f);
  EXPECT_EQ(doc->xfm.centre[1], -4);
  EXPECT_EQ(Nth(doc, 5000)->style, TxStyleUnderline | TxStyleFill);
  EXPECT_EQ(Nth(doc, 5001)->style, TxStyleFill);
  // A style that cannot be read gives Fill.
  EXPECT_EQ(Nth(doc, 5002)->style, TxStyleFill);
  // The laid-out height, not the file's.
  EXPECT_NE(doc->max[1], 12345);
  TxDocKill(doc);
}

TEST(TextLayerFile, AValueMissingFromItsTableIsWrittenUnknownAndEndsOnlyItsRuler) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  Type(doc, "ab\ncd");
  doc->firstPara->ruler.justification = 9;
  doc->firstPara->ruler.rightMargin = 250;
  const std::string text = Saved(doc);
  EXPECT_NE(text.find("Justification UNKNOWN\nLeftMargin 0\n"), std::string::npos);
  int32_t complete = 0;
  TxDoc* back = Loaded(text, fx.att, &complete);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(complete, 1);
  EXPECT_EQ(Text(back), "ab|cd|");
  // The ruler keeps the copy it was made with; the rest of the section is read.
  EXPECT_EQ(back->firstPara->ruler.justification, Justify_Left);
  EXPECT_EQ(back->firstPara->ruler.rightMargin, 500);
  TxDocKill(back);
  TxDocKill(doc);
}

TEST(TextLayerFile, AFileReadOnAfterTheSectionWhereItEnded) {
  DocFixture fx;
  TxDoc* one = fx.Make();
  Type(one, "one");
  TxDoc* two = fx.Make();
  Type(two, "two");
  FILE* f = std::tmpfile();
  LibTextSaveDoc(f, one);
  LibTextSaveDoc(f, two);
  std::rewind(f);
  TxDoc* a = LibTextLoadDoc(f, fx.att);
  TxDoc* b = LibTextLoadDoc(f, fx.att);
  EXPECT_EQ(LibTextLoadDoc(f, fx.att), nullptr);
  std::fclose(f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Text(a), "one|");
  EXPECT_EQ(Text(b), "two|");
  for (TxDoc* d : {a, b, one, two}) TxDocKill(d);
}

}  // namespace
