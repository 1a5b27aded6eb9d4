// Font names read from text files reach the font library only as plain library names: a
// layer section's "FontName" and a "TEXT PLAIN" font record that name a path or a host load
// the default font, and the file the path names is never read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/text/doc/txdoc_fixture.h"
#include "tests/text/font_fixture.h"
#include "tests/text/plain_fixture.h"
#include "text/doc/txEdit.h"
#include "text/textFiles.h"

using namespace txtest;

namespace {

class TextFileFontNames : public FontFolders {
 protected:
  static void SetUpTestSuite() { holdTimesRoman(); }
  static void TearDownTestSuite() { releaseTimesRoman(); }
  TxAtt* att = nullptr;
  void SetUp() override {
    FontFolders::SetUp();
    if (!addTimesRoman()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
    // A "font" outside the library, where the path in the files would reach it.
    write(library + "/../Evil.font", "not a font\n");
    FontInstall();
    att = TxAttMake();
  }
  void TearDown() override {
    TxAttKill(att);
    FontFolders::TearDown();
  }
  static std::string Name(const TxDoc* doc, int i) {
    const TxTok* tok = Nth(doc, i);
    return tok && tok->fontName ? tok->fontName->name : "(none)";
  }
};

TEST_F(TextFileFontNames, ALayerSectionNamesAFontOnlyByItsLibraryName) {
  for (const char* name : {"Times-Roman", "../Evil", "host:Evil", "/etc/passwd", "sub/Evil"}) {
    const std::string text = std::string("Channel rotation\nEnd\nChannelEnd\nEnd\nFontName ") + name +
                             "\nText \"a\"\nEndLayer\n";
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    TxDoc* doc = LibTextLoadDoc(f, att);
    std::fclose(f);
    ASSERT_NE(doc, nullptr) << name;
    // The default font, which is the library's "Times-Roman", under its own font name.
    EXPECT_EQ(Name(doc, 0), "NimbusRoman-Regular") << name;
    EXPECT_STREQ(FontFileName, "Times-Roman") << name;
    TxDocKill(doc);
  }
}

TEST_F(TextFileFontNames, ATextPlainFontRecordNamesAFontOnlyByItsLibraryName) {
  for (const char* name : {"Times-Roman", "../Evil", "host:Evil", "Unknown"}) {
    PlainFile p;
    p.Head(XfmValues{}, 0, 1);
    p.Font(name);
    p.Chars("a");
    const std::vector<uint8_t> bytes = p.w.take();
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    TxDoc* doc = TxReadF(f, nullptr, att);
    std::fclose(f);
    ASSERT_NE(doc, nullptr) << name;
    // A name the library cannot load falls back to "Helvetica", which it cannot load either.
    EXPECT_EQ(Name(doc, 0), std::string(name) == "Unknown" ? "" : "NimbusRoman-Regular") << name;
    TxDocKill(doc);
  }
}

}  // namespace
