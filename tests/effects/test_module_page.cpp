// The test module's page drawn off-screen from a menu description of its own: the viewer
// with the rendered result, the frame fields, the play buttons, the animated parameter, the
// time line with its marker and the channel editor, compared with a golden picture.
#include <cstdio>
#include <string>

#include "base/home.h"
#include "shell/flex.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "tests/channels/golden.h"
#include "tests/effects/module_fixture.h"

namespace {

const std::string Fixtures = ZELKO_SOURCE_PATH("/tests/effects/fixtures");

MenuFunctionRecord PageRows[] = {
    {"TestOpacity", MENU_FLOAT, 0x226, nullptr, Module_NC_Param, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
MenuFunctionRecord* PageTables[] = {MenuMenuFunctions, ModuleMenuFunctions, PageRows, nullptr};

void pageScreen(int32_t* w, int32_t* h, int32_t* mm) {
  *w = 1280;
  *h = 1024;
  *mm = 340;
}

class ModulePage : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    PageRows[0].Data = &param;
    FlexFunctionsList = PageTables;
    MenuWireEngineRows();
    FlexScreenQuery = pageScreen;
    std::snprintf(LutFileName, sizeof LutFileName, "1.0");
    GraphicsGamma = 1.0f;
    GraphicsCalculateGamma();
    std::snprintf(MenuExtension, sizeof MenuExtension, "menu");
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; v++) *v->value = 1;
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", Fixtures.c_str());
    std::snprintf(FlexDefault, sizeof FlexDefault, "module_page");
    FlexRead("menu");
    fminit();
    for (MenuFontEntry& f : MenuFonts) {
      if (!f.Name) continue;
      fmfonthandle scaled = fmscalefont(fmfindfont(f.Name), f.Size);
      ASSERT_TRUE(scaled != nullptr) << f.Name;
      fmfontinfo fi;
      ASSERT_EQ(fmgetfontinfo(scaled, &fi), 0);
      f.Handle = scaled;
      f.Height = int16_t(fi.height);
    }
    GraphicsInitFlag = 1;
  }
  void TearDown() override {
    GraphicsInitFlag = 0;
    FlexFunctionsList = nullptr;
    ModuleFixture::TearDown();
  }
};

TEST_F(ModulePage, MatchesTheGoldenPicture) {
  // Each result frame is a ramp whose brightness follows the animated opacity.
  onRender = [](int32_t) {
    const float level = ChGetCurrentValue(ModuleInfo->channelEditor->currentChannel) / 100.0f;
    uint8_t* p = ModuleInfo->result;
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x, p += FrameDepth) {
        p[0] = uint8_t(level * 4 * x);
        p[1] = uint8_t(level * 5 * y);
        p[2] = uint8_t(level * 200);
      }
  };
  ChSetColour(opacity, 60, 160, 220);
  for (auto [f, v] : {std::pair{1.0f, 10.0f}, {12.0f, 90.0f}, {20.0f, 40.0f}}) {
    ChSetValue(opacity, v);
    ChKey(opacity, f, 1);
  }
  info.quick = 0;
  info.display = 15;
  info.setMenu = 1;
  info.frontFrame = 7;
  enter(20, 20);
  ModuleUpdateSetup(&info);
  CeSelectChannel(editor, opacity);
  GraphicsScreen();
  frontbuffer(FALSE);
  backbuffer(TRUE);
  cpack(MenuColors[0].Display);
  clear();
  MenuDisplay();
  ViewingDraw(0);
  swapbuffers();
  EXPECT_EQ(ModuleFrameNumeric.Value, 8);
  EXPECT_FLOAT_EQ(param.numeric.FloatValue, ChGetInterpolatedValue(opacity, 8));
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/module_page.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, Fixtures + "/module_page.png"));
}

// Reset all asks first: a press away from the confirmation changes nothing, a press on it
// resets the channels and the module's own settings.
TEST_F(ModulePage, ResetAllWaitsForTheConfirmation) {
  info.quick = 0;
  info.display = 15;
  enter(10, 10);
  for (float f : {2.0f, 6.0f}) {
    ChSetValue(opacity, f * 3);
    ChKey(opacity, f, 1);
  }
  info.fieldMode = 1;
  // The confirmation waits for the pen to be lifted, then for the next press.
  pen({{300, 305, 0}, {300, 305, 800}});
  ModuleResetConfirm();
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(opacity->size, 2);
  EXPECT_EQ(info.fieldMode, 1);
  pen({{150, 214, 0}, {150, 214, 800}});
  ModuleResetConfirm();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(opacity->size, 0);
  EXPECT_EQ(info.fieldMode, 0);
  // The reset is undone like any other change.
  ModuleUndo();
  EXPECT_EQ(opacity->size, 2);
}

}  // namespace
