// The per-layer keyer and correction files beside an Action setup, and their resets.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "action/actionLayerSetups.h"
#include "base/home.h"
#include "colour/corr.h"
#include "colour/corrFile.h"
#include "desktop/desktop.h"
#include "keyer/keyInstance.h"
#include "tests/action/layers_fixture.h"

namespace {

bool Exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

class LayerSetups : public LayersFixture {
 protected:
  void SetUp() override {
    LayersFixture::SetUp();
    RealUserID = int32_t(getuid());
    RealGroupID = int32_t(getgid());
    base = std::string(ZELKO_TEST_TMP) + "/shot";
  }
  void TearDown() override {
    ActionLayerRemoveKeyer(base.c_str());
    ActionLayerRemoveCorrect(base.c_str());
    LayersFixture::TearDown();
  }
  std::string base;
};

TEST_F(LayerSetups, FileNames) {
  struct Case {
    ActionLayerSetupFile file;
    int16_t slot;
    const char* name;
  } cases[] = {
      {ActionLayerKeyerFile, 2, "D/shot.3.key"},
      {ActionLayerKeyerFile, 99, "D/shot.100.key"},
      {ActionLayerFrontCorrectFile, 0, "D/shot.1.Front.correct"},
      {ActionLayerMatteCorrectFile, 4, "D/shot.5.Matte.correct"},
      {ActionLayerBackCorrectFile, 7, "D/shot.Back.correct"},
  };
  char path[ActionLayerSetupPathSize];
  for (const Case& c : cases) {
    EXPECT_EQ(ActionLayerSetupPath(path, "D/shot", c.file, c.slot), 1) << c.name;
    EXPECT_STREQ(path, c.name);
  }
  // A name that would not fit the buffer is not used at all, not cut short.
  const std::string longBase(ActionLayerSetupPathSize - 8, 'a');
  EXPECT_EQ(ActionLayerSetupPath(path, longBase.c_str(), ActionLayerKeyerFile, 0), 1);
  EXPECT_EQ(ActionLayerSetupPath(path, longBase.c_str(), ActionLayerFrontCorrectFile, 0), 0);
  EXPECT_STREQ(path, "");
}

// Saved, dropped, loaded again into unbound slots, and removed with the keyer's companions.
TEST_F(LayerSetups, SaveLoadRemove) {
  present(0)->FrontCorrection = CorrAllocate("x");
  present(1)->Keyer = KeyOpen();
  slot(3).Keyer = KeyOpen();  // not present: not saved
  ActionLayers->BackCorrection = CorrAllocate("y");
  EXPECT_EQ(ActionLayerSaveKeyer(base.c_str()), "");
  EXPECT_EQ(ActionLayerSaveCorrect(base.c_str()), "");

  // A layer file that cannot be written (a folder in its place) is named; the others are written.
  ASSERT_EQ(rename((base + ".Back.correct").c_str(), (base + ".Back.correct.kept").c_str()), 0);
  ASSERT_EQ(mkdir((base + ".Back.correct").c_str(), 0700), 0);
  EXPECT_EQ(ActionLayerSaveCorrect(base.c_str()), base + ".Back.correct");
  EXPECT_TRUE(Exists(base + ".1.Front.correct")) << "written after the one that failed";
  ASSERT_EQ(rmdir((base + ".Back.correct").c_str()), 0);
  ASSERT_EQ(rename((base + ".Back.correct.kept").c_str(), (base + ".Back.correct").c_str()), 0);

  for (const char* written : {".2.key", ".2.key.Front.correct", ".1.Front.correct", ".Back.correct"})
    EXPECT_TRUE(Exists(base + written)) << written;
  for (const char* absent : {".1.key", ".4.key", ".1.Matte.correct", ".2.Front.correct"})
    EXPECT_FALSE(Exists(base + absent)) << absent;

  ActionKeyerResetSetup(-1);
  ActionCorrectResetFrontSetup(-1);
  ActionCorrectResetBackSetup();
  ActionLayersInit(ActionLayers, 1);  // no slot present any more
  ActionLayerLoadKeyer(base.c_str());
  ActionLayerLoadCorrect(base.c_str());
  ASSERT_NE(slot(1).Keyer, nullptr);
  EXPECT_EQ(slot(0).Keyer, nullptr);
  EXPECT_EQ(slot(3).Keyer, nullptr);
  EXPECT_NE(slot(0).FrontCorrection, nullptr);
  EXPECT_EQ(slot(0).MatteCorrection, nullptr);
  EXPECT_NE(ActionLayers->BackCorrection, nullptr);

  // A keyer already there takes the file instead of a new one.
  KeyStruct* kept = slot(1).Keyer;
  ActionLayerLoadKeyer(base.c_str());
  EXPECT_EQ(slot(1).Keyer, kept);

  ActionLayerRemoveKeyer(base.c_str());
  ActionLayerRemoveCorrect(base.c_str());
  for (const char* gone : {".2.key", ".2.key.Front.correct", ".2.key.Mask", ".1.Front.correct", ".Back.correct"})
    EXPECT_FALSE(Exists(base + gone)) << gone;
  // Nothing left to remove is no fault.
  ActionLayerRemoveKeyer(base.c_str());
  ActionLayerRemoveCorrect(base.c_str());
}

// Damaged files give no keyer or correction to slots that had none.
TEST_F(LayerSetups, DamagedFilesCreateNothing) {
  for (const char* name : {".3.key", ".3.Front.correct", ".Back.correct"}) {
    FILE* f = std::fopen((base + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a setup\n", f);
    std::fclose(f);
  }
  ActionLayerLoadKeyer(base.c_str());
  ActionLayerLoadCorrect(base.c_str());
  EXPECT_EQ(slot(2).Keyer, nullptr);
  EXPECT_EQ(slot(2).FrontCorrection, nullptr);
  EXPECT_EQ(ActionLayers->BackCorrection, nullptr);
  std::remove((base + ".3.key").c_str());
}

// A correction file refused part way leaves the correction already there as it was, not reset
// and half read, and is named; a whole file loads into that same correction.
TEST_F(LayerSetups, ADamagedFileLeavesACorrectionThereAsItWas) {
  struct Case {
    const char* file;
    Correction* ActionLayer::*role;  // null: the back correction
  } cases[] = {
      {".Back.correct", nullptr},
      {".1.Front.correct", &ActionLayer::FrontCorrection},
      {".1.Matte.correct", &ActionLayer::MatteCorrection},
  };
  const std::string header = "CorrectionFileVersion 1.0\nCreationDate Thu Jan  1 00:00:00 1970\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Correction*& there = c.role ? slot(0).*c.role : ActionLayers->BackCorrection;
    there = CorrAllocate("there");
    CorrSetBrightness(there, 0, 140.0f);
    Correction* const kept = there;
    const std::string path = base + c.file;
    {
      FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs((header + "Negative yes\nRedRewire 7\nEnd\n").c_str(), f);
      std::fclose(f);
    }
    EXPECT_EQ(ActionLayerLoadCorrect(base.c_str()), path);
    ASSERT_EQ(there, kept);
    EXPECT_FLOAT_EQ(CorrGetBrightness(there, 0), 140.0f) << "reset by the file";
    EXPECT_EQ(there->negative, 0) << "half read";

    Correction* whole = CorrAllocate("whole");
    CorrSetBrightness(whole, 0, 150.0f);
    ASSERT_EQ(CorrSaveFile(path.c_str(), whole), 1);
    CorrDispose(&whole);
    EXPECT_EQ(ActionLayerLoadCorrect(base.c_str()), "");
    ASSERT_EQ(there, kept);
    EXPECT_FLOAT_EQ(CorrGetBrightness(there, 0), 150.0f);
    std::remove(path.c_str());
    CorrDispose(&there);
  }
}

TEST_F(LayerSetups, KeyerResetMarksOnlySlotsWithAKeyer) {
  for (int16_t i : {0, 2, 4}) {
    present(i);
    slot(i).Front.CurrentFrame = slot(i).Matte.CurrentFrame = 5;
    slot(i).Front.Dirty = slot(i).Matte.Dirty = slot(i).AlphaChanged = 0;
  }
  slot(0).Keyer = KeyOpen();
  slot(4).Keyer = KeyOpen();
  slot(99).Keyer = KeyOpen();  // beyond the usable slots, still one of the 100
  ActionKeyerResetSetup(-1);
  for (int16_t i : {0, 4}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(slot(i).Keyer, nullptr);
    EXPECT_EQ(slot(i).Front.CurrentFrame, -1);
    EXPECT_EQ(slot(i).Matte.CurrentFrame, -1);
    EXPECT_EQ(slot(i).Front.Dirty + slot(i).Matte.Dirty + slot(i).AlphaChanged, 3);
  }
  EXPECT_EQ(slot(99).Keyer, nullptr);
  EXPECT_EQ(slot(2).Front.CurrentFrame, 5);
  EXPECT_EQ(slot(2).Front.Dirty + slot(2).Matte.Dirty + slot(2).AlphaChanged, 0);

  slot(2).Keyer = KeyOpen();
  ActionKeyerResetSetup(2);
  EXPECT_EQ(slot(2).Keyer, nullptr);
  EXPECT_EQ(slot(2).Matte.CurrentFrame, -1);
}

TEST_F(LayerSetups, CorrectionResetsReadTheirFramesAgain) {
  ActionLayer& layer = *present(1);
  auto frames = [&] {
    CurrentFrontFrame = CurrentMatteFrame = CurrentBackFrame = 3;
    layer.Front.CurrentFrame = layer.Matte.CurrentFrame = ActionLayers->Back.CurrentFrame = 3;
  };

  frames();
  ActionCorrectResetMatteSetup(1);  // none there: nothing happens
  EXPECT_EQ(layer.Front.CurrentFrame + layer.Matte.CurrentFrame + CurrentMatteFrame, 9);

  layer.MatteCorrection = CorrAllocate("m");
  ActionCorrectResetMatteSetup(1);
  EXPECT_EQ(layer.MatteCorrection, nullptr);
  EXPECT_EQ(layer.Matte.CurrentFrame, -1);
  EXPECT_EQ(layer.Front.CurrentFrame, -1);  // the matte correction shapes the front's alpha
  EXPECT_EQ(CurrentMatteFrame, -1);
  EXPECT_EQ(CurrentFrontFrame, 3);

  frames();
  layer.FrontCorrection = CorrAllocate("f");
  ActionCorrectResetFrontSetup(-1);
  EXPECT_EQ(layer.FrontCorrection, nullptr);
  EXPECT_EQ(layer.Front.CurrentFrame, -1);
  EXPECT_EQ(CurrentFrontFrame, -1);
  EXPECT_EQ(layer.Matte.CurrentFrame, 3);

  // The back frame is read again even without a correction to drop.
  frames();
  ActionCorrectResetBackSetup();
  EXPECT_EQ(ActionLayers->Back.CurrentFrame, -1);
  EXPECT_EQ(CurrentBackFrame, -1);
  CurrentFrontFrame = CurrentMatteFrame = CurrentBackFrame = -1;
}

}  // namespace
