// A two-paragraph text layer drawn by the document engine through the font library's kit into
// the outline fonts (NimbusRoman-Regular): underline, outline, drop shadow and a selection, on the
// off-screen renderer against a golden picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/channels/golden.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/doc/txdoc_fixture.h"
#include "tests/text/font_fixture.h"
#include "text/doc/txDraw.h"
#include "text/doc/txEdit.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfont.h"

namespace {

using KitScreen = SizedScreenTest<320, 120>;

TEST_F(KitScreen, ATwoParagraphLayerMatchesTheGoldenPicture) {
  const LibraryFont files = InstallLibraryFont("NimbusRoman-Regular", "NimbusRoman-Regular");
  if (files.font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  // Loaded with its metrics; the kit's instances find it by its FontName.
  GFont* loaded = GFontFind(files.font.c_str(), files.metrics.c_str());
  ASSERT_NE(loaded, nullptr);
  GfSeedRandom(1);
  {
    txtest::DocFixture f;
    const FontKitScope kit;
    TxDoc* doc = f.Make("NimbusRoman-Regular", 36);
    ASSERT_NE(doc, nullptr);
    txtest::Type(doc, "Outline AV\nfonts kit");
    // "Outline AV": filled and underlined but "AV" outlined; "fonts" with a drop shadow, and
    // "kit" in white, selected.
    for (int i = 0; i < 10; ++i) txtest::Nth(doc, i)->style = TxStyleFill | TxStyleUnderline;
    for (int i : {8, 9}) txtest::Nth(doc, i)->style = TxStyleOutline | TxStyleUnderline;
    for (int i = 11; i < 16; ++i) {
      txtest::Nth(doc, i)->style = TxStyleFill | TxStyleDropShadow;
      txtest::Nth(doc, i)->drop = 0xff808080u;
    }
    for (int i = 17; i < 20; ++i) txtest::Nth(doc, i)->fill = 0xffffffffu;
    ChSetValue(doc->firstPara->next->ruler.shadows.translationX, 3);
    ChSetValue(doc->firstPara->next->ruler.shadows.translationY, -3);
    TxDocPaginateAll(doc);
    TxdSelSet(doc, txtest::Nth(doc, 17), txtest::Nth(doc, 19));
    ortho(-0.5f, W - 0.5f, -0.5f, H - 0.5f, -10, 10);
    translate(10, 110, 0);
    TxDocDraw(doc, 1, 0);
    gflush();
    TxDocKill(doc);
  }
  EXPECT_EQ(loaded->data->refCount, 1) << "every instance was released";
  GFontFree(loaded);
  EXPECT_EQ(GFontNFonts(), 0);
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/outline-layer.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, ZELKO_SOURCE_PATH("/tests/text/fixtures/outline-layer.png")));
}

}  // namespace
