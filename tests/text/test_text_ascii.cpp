// Plain text in and out of a document with the fake font kit: line breaks as paragraph breaks,
// a line feed after every paragraph, codes cut to their low byte, and the refusals, which
// leave the file they would have replaced as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/text/doc/txdoc_fixture.h"
#include "text/doc/txEdit.h"
#include "text/textFiles.h"

using namespace txtest;

namespace {

std::string Exported(TxDoc* doc) {
  FILE* f = std::tmpfile();
  EXPECT_EQ(TxExportAsciiF(f, doc), 1);
  std::rewind(f);
  std::string out;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) out += char(c);
  std::fclose(f);
  return out;
}

TEST(TextAscii, ImportSplitsAtEveryLineBreakAndExportEndsEveryParagraph) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  ASSERT_NE(doc, nullptr);
  FILE* f = std::tmpfile();
  const char bytes[] = {'a', 'b', 13, 10, 'c', 'd'};
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::rewind(f);
  EXPECT_EQ(TxImportAsciiF(f, doc), 1);
  std::fclose(f);
  EXPECT_EQ(ParaCount(doc), 3);
  EXPECT_EQ(Text(doc), "ab||cd|");
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(Exported(doc), std::string("ab\n\ncd\n"));
  TxDocKill(doc);
}

TEST(TextAscii, ExportWritesTheLowByteOfEachCode) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  ASSERT_NE(doc, nullptr);
  Type(doc, "ab\ncd");
  EXPECT_EQ(Exported(doc), std::string("ab\ncd\n"));
  TxDoc* wide = fx.Make();
  TxCharInsert(wide, 0x1e9);
  EXPECT_EQ(Exported(wide), std::string("\xe9\n"));
  TxDocKill(wide);
  TxDocKill(doc);
}

TEST(TextAscii, MissingDocumentFileOrPathIsRefused) {
  DocFixture fx;
  TxDoc* doc = fx.Make();
  FILE* f = std::tmpfile();
  // An import with nothing to read from or into says so, not with a stale errno.
  TxTok* const cursor = doc->curTok;
  const struct {
    const char* what;
    FILE* file;
    TxDoc* doc;
    TxTok* curTok;
  } imports[] = {
      {"no document", f, nullptr, cursor}, {"no file", nullptr, doc, cursor}, {"no current token", f, doc, nullptr}};
  for (const auto& i : imports) {
    doc->curTok = i.curTok;
    errno = ENOENT;
    const int32_t done = TxImportAsciiF(i.file, i.doc);
    const int error = errno;
    doc->curTok = cursor;
    EXPECT_EQ(done, 0) << i.what;
    EXPECT_EQ(error, EINVAL) << i.what;
  }
  EXPECT_EQ(TxExportAsciiF(f, nullptr), 0);
  EXPECT_EQ(TxExportAsciiF(nullptr, doc), 0);
  std::fclose(f);
  EXPECT_EQ(TxImportAscii("/nonexistent/dir/x.txt", doc), 0);
  EXPECT_EQ(TxExportAscii("/nonexistent/dir/x.txt", doc), 0);

  // A refused export leaves the file it would have replaced as it was.
  const std::string path = std::string(ZELKO_TEST_TMP) + "/refused-export.txt";
  TxTok* const current = doc->curTok;
  const struct {
    const char* what;
    TxDoc* doc;
    TxTok* curTok;
  } refused[] = {{"no document", nullptr, current}, {"no current token", doc, nullptr}};
  for (const auto& r : refused) {
    std::ofstream(path) << "kept\n";
    doc->curTok = r.curTok;
    EXPECT_EQ(TxExportAscii(path.c_str(), r.doc), 0) << r.what;
    doc->curTok = current;
    std::ifstream in(path);
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && line == "kept") << r.what;
  }
  EXPECT_EQ(TxExportAscii(path.c_str(), doc), 1);
  TxDocKill(doc);
}

}  // namespace
