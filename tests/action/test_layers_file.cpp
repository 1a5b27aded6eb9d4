// The layer block of the setup files: the writer byte for byte, reading it back, the older
// keywords, damaged blocks (which leave the layers as they were), skipping a block and the
// old ".layers" files.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "channels/chIO.h"
#include "layers_fixture.h"

namespace {

class LayerFile : public LayersFixture {
 protected:
  // The block as the writer gives it, its creation date masked.
  static std::string Saved() {
    FILE* f = std::tmpfile();
    EXPECT_EQ(ActionLayerSave(f), 1);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    std::fclose(f);
    const size_t at = text.find("CreationDate ");
    if (at != std::string::npos) text.replace(at + 13, text.find('\n', at) - at - 13, "DATE");
    return text;
  }
  // Reads a block from the text through `reader`; the word after where it stopped, if any.
  static int32_t Read(const std::string& text, int32_t (*reader)(FILE*) = ActionLayerRead,
                      std::string* next = nullptr) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    const int32_t result = reader(f);
    if (next) {
      char word[64] = "";
      *next = ChGetString(f, word) ? word : "";
    }
    std::fclose(f);
    return result;
  }
  // A layer in slot i with names, identities and slips of its own.
  ActionLayer* named(int16_t i, const char* front, const char* matte) {
    ActionLayer* l = present(i);
    std::strcpy(l->Front.ClipName, front);
    std::strcpy(l->Matte.ClipName, matte);
    return l;
  }
};

// The head of every block the fixture writes, up to its first "Layer".
const std::string Head =
    "\n#\n# layers\n#\nActionLayerFileVersion 1.0\nCreationDate DATE\n\nBackClipSlip -3\nLayerCount 5\n\n";

// The channel text of a layer tree with every leaf at its default.
std::string Leaves(const std::string& cropLeft = "\t\tChannel crop/left\n\t\t\tEnd\n",
                   const std::string& blurX = "\t\tChannel blur/x\n\t\t\tEnd\n") {
  std::string s = blurX;
  for (const char* name : {"blur/y", "blur/mx", "blur/my"}) s += std::string("\t\tChannel ") + name + "\n\t\t\tEnd\n";
  s += cropLeft;
  for (const char* name : {"crop/right", "crop/bottom", "crop/top", "crop/softness", "shadowSoftness"})
    s += std::string("\t\tChannel ") + name + "\n\t\t\tEnd\n";
  return s + "\t\tChannelEnd\n";
}

TEST_F(LayerFile, WritesEverySlotAndTheLayersThatArePresent) {
  ActionLayers->Back.Slip = -3;
  ActionLayer* a = named(1, "plate A", "key");
  a->Front.Slip = 2;
  a->MatteMode = 2;
  a->CropMode = 1;
  ChSetValue(a->cropLeaf[0], 12);
  ActionLayer* b = named(4, "f", "m");
  b->Front.Lock = b->Matte.Lock = 12;
  b->Matte.Slip = -1;
  b->FrontMode = 2;
  ChSetValue(b->blurLeaf[0], 4);
  ChKey(b->blurLeaf[0], 3, 1);
  ActionLayerRecord(2, nullptr, clip("alone"));  // a matte alone is written as an empty slot
  const std::string expected =
      Head + "Layer 1\n\tEnd\n" +
      "Layer 2\n\tFrontClipName \"plate A\"\n\tFrontClipUID 7 101 1\n\tFrontClipSlip 2\n\tFrontMode 1\n"
      "\tMatteClipName \"key\"\n\tMatteClipUID 7 201 2\n\tMatteClipSlip 0\n\tMatteMode 2\n\tFrontLock -1\n"
      "\tCropMode yes\n\tAnimation\n" +
      Leaves("\t\tChannel crop/left\n\t\t\tValue 12\n\t\t\tEnd\n") + "\tEnd\n" + "Layer 3\n\tEnd\n" +
      "Layer 4\n\tEnd\n" +
      "Layer 5\n\tFrontClipName \"f\"\n\tFrontClipUID 7 104 1\n\tFrontClipSlip 0\n\tFrontMode 2\n"
      "\tMatteClipName \"m\"\n\tMatteClipUID 7 204 2\n\tMatteClipSlip -1\n\tMatteMode 1\n\tFrontLock 12\n"
      "\tCropMode no\n\tAnimation\n" +
      Leaves("\t\tChannel crop/left\n\t\t\tEnd\n",
             "\t\tChannel blur/x\n\t\t\tValue 4\n\t\t\tSize 1\n\t\t\tKey 0\n\t\t\t\tFrame 3\n\t\t\t\tValue 4\n"
             "\t\t\t\tEnd\n\t\t\tEnd\n") +
      "\tEnd\n" + "LayerEnd\n";
  EXPECT_EQ(Saved(), expected);
}

TEST_F(LayerFile, ReadsBackWhatItWrote) {
  ActionLayers->Back.Slip = 6;
  ActionLayer* a = named(3, "front clip", "matte clip");
  a->Front.Slip = -4, a->Matte.Slip = 9, a->Front.Lock = a->Matte.Lock = 8;
  a->FrontMode = 0, a->MatteMode = 2, a->CropMode = 1;
  ActionLayerSetAttribute(3, ActionLayerCropTop, 44, 1, 10);
  ActionLayerSetAttribute(3, ActionLayerShadowSoftness, 17, 0, 10);
  const std::string text = Saved();

  // Another state replaces it: other values everywhere, slot 60 beyond the limit too.
  ActionLayers->Back.Slip = 0;
  named(0, "other", "other");
  slot(60).CropMode = 1;
  ChSetValue(slot(60).blurLeaf[1], 5);
  std::string next;
  ASSERT_EQ(Read(text + "Tail\n", ActionLayerRead, &next), 1);
  EXPECT_EQ(next, "Tail");  // the reader stops at the block's end
  ActionLayer& l = slot(3);
  EXPECT_EQ(l.Front.ClipPtr, nullptr);  // clips are bound again by the setup loader
  l.Front.ClipPtr = clip("x");
  l.Matte.ClipPtr = clip("y");
  EXPECT_EQ(Saved(), text);
  EXPECT_STREQ(l.Matte.ClipName, "matte clip");
  EXPECT_EQ(l.Matte.ClipID.seconds, 203);
  EXPECT_EQ(l.Matte.Lock, 8);
  EXPECT_EQ(l.CropDirty, 1);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(l.cropLeaf[0], 10), 0);
  EXPECT_EQ(ChGetSize(l.cropLeaf[1]), 1);
  EXPECT_EQ(ActionLayers->Back.Slip, 6);
  EXPECT_EQ(slot(0).Front.ClipID.host, 0);
  EXPECT_STREQ(slot(0).Front.ClipName, "Untitled");
  EXPECT_EQ(slot(60).CropMode, 0);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(slot(60).blurLeaf[1]), 0);
  // The channel trees keep their update callbacks.
  EXPECT_NE(l.cropLeaf[3]->updateCallback, nullptr);
}

// Clip names holding a double quote or a backslash are written escaped: each reads back whole,
// with every value after it and the layers after its own; a name holding `" End` ends nothing.
TEST_F(LayerFile, ClipNamesWithQuotesReadBack) {
  for (const char* name : {"a\"b", "\"", "a\\b", "x\" End y", "x\" LayerEnd y"}) {
    SCOPED_TRACE(name);
    ActionLayer* a = named(1, name, name);
    a->Front.Slip = -4, a->Matte.Slip = 9, a->FrontMode = 2, a->MatteMode = 2, a->CropMode = 1;
    named(3, "after", name)->Front.Lock = 5;
    const std::string text = Saved();
    ActionLayerResetForRead(ActionLayers);
    std::string next;
    ASSERT_EQ(Read(text + "Tail\n", ActionLayerRead, &next), 1);
    EXPECT_EQ(next, "Tail");
    const ActionLayer& l = slot(1);
    EXPECT_STREQ(l.Front.ClipName, name);
    EXPECT_STREQ(l.Matte.ClipName, name);
    EXPECT_EQ(l.Front.ClipID.seconds, 101);
    EXPECT_EQ(l.Matte.ClipID.seconds, 201);
    EXPECT_EQ(l.Front.Slip, -4);
    EXPECT_EQ(l.Matte.Slip, 9);
    EXPECT_EQ(l.FrontMode, 2);
    EXPECT_EQ(l.MatteMode, 2);
    EXPECT_EQ(l.CropMode, 1);
    EXPECT_STREQ(slot(3).Front.ClipName, "after");
    EXPECT_STREQ(slot(3).Matte.ClipName, name);
    EXPECT_EQ(slot(3).Front.Lock, 5);
  }
  const std::string earlier = "ActionLayerFileVersion 1.0\nCreationDate Mon\nLayer 1\n"
                              "\tFrontClipName \"C:\\plate\"\n\tFrontClipSlip 3\n"
                              "\tMatteClipName \"key\\n\"\n\tMatteMode 2\n\tEnd\nLayerEnd\n";
  ASSERT_EQ(Read(earlier), 1);
  EXPECT_STREQ(slot(0).Front.ClipName, "C:\\plate");
  EXPECT_EQ(slot(0).Front.Slip, 3);
  EXPECT_STREQ(slot(0).Matte.ClipName, "key\\n");
  EXPECT_EQ(slot(0).MatteMode, 2);
}

TEST_F(LayerFile, OlderBlocksAndTheirKeywords) {
  const std::string text =
      "junk words ActionLayerFileVersion 0.9 trailing words\nCreationDate Mon\n"
      "FrameWidth 720 FrameHeight 486 PixelAspectRatio 1.0 LayerCount 2\n"
      "Layer 50\n\tFrontClipID 31 MatteClipID 32 FrontClipName \"a very long name that is longer than"
      " sixty-three characters, so it is cut\"\n\tMatteMode 3 FrontLock 12 FrameWidth 720 Layer 7\n"
      "\tCropMode yes\n\tEnd\n"
      "Layer 1\n\tMatteMode 0\n\tEnd\nEnd\n";
  ASSERT_EQ(Read(text), 1);
  const ActionLayer& l = slot(49);  // a slot beyond the limit is still read
  EXPECT_EQ(l.Front.ClipID.host, 31);
  EXPECT_EQ(l.Matte.ClipID.host, 32);
  EXPECT_EQ(std::string(l.Front.ClipName),
            std::string("a very long name that is longer than sixty-three characters, so it is cut").substr(0, 63));
  EXPECT_EQ(l.MatteMode, 1);
  EXPECT_EQ(l.Front.Lock, 12);
  EXPECT_EQ(l.Matte.Lock, 12);
  EXPECT_EQ(l.CropMode, 1);
  EXPECT_EQ(slot(0).MatteMode, 0);
  EXPECT_EQ(slot(6).MatteMode, 1);  // "Layer 7" inside a layer is no layer
}

TEST_F(LayerFile, DamagedBlocksFailAndLeaveTheLayersAsTheyWere) {
  const std::string good = "ActionLayerFileVersion 1.0\nCreationDate Mon\nBackClipSlip 5\nLayer 1\n";
  struct Case {
    const char* name;
    std::string text;
  };
  for (const Case& c : {
           Case{"no header", "BackClipSlip 5\nLayer 1\n\tEnd\nLayerEnd\n"},
           Case{"no version number", "ActionLayerFileVersion"},
           Case{"layer 101", good + "\tEnd\nLayer 101\n\tEnd\nLayerEnd\n"},
           Case{"layer 0", good + "\tEnd\nLayer 0\n\tEnd\nLayerEnd\n"},
           Case{"layer without number", good + "\tEnd\nLayer x\n\tEnd\nLayerEnd\n"},
           Case{"no end anywhere", good + "\tFrontMode 2\n\tEnd\nLayer 2\n\tEnd\n"},
           Case{"layer block not ended", good + "\tFrontMode 2\n"},
           Case{"front mode out of range", good + "\tFrontMode 3\n\tEnd\nLayerEnd\n"},
           Case{"matte mode out of range", good + "\tMatteMode -1\n\tEnd\nLayerEnd\n"},
           Case{"slip missing", good + "\tFrontClipSlip"},
           Case{"name not closed", good + "\tFrontClipName \"abc\n\tEnd\nLayerEnd\n"},
           Case{"identity cut short", good + "\tMatteClipUID 1 2"},
           Case{"back slip missing", "ActionLayerFileVersion 1.0\nCreationDate Mon\nBackClipSlip"},
           Case{"animation cut short", good + "\tAnimation\n\t\tChannel blur/x\n\t\t\tValue 3\n"},
       }) {
    pool(PoolBuffers);
    ActionLayers->Back.Slip = 2;
    ActionLayer* l = named(0, "kept", "kept matte");
    l->FrontMode = 0;
    l->Front.Lock = 4;
    ChSetValue(l->blurLeaf[0], 9);
    slot(70).CropMode = 1;
    EXPECT_EQ(Read(c.text), 0) << c.name;
    EXPECT_EQ(ActionLayers->Back.Slip, 2) << c.name;
    EXPECT_EQ(ActionLayerGetFromIndex(0), l) << c.name;
    EXPECT_STREQ(l->Front.ClipName, "kept") << c.name;
    EXPECT_EQ(l->FrontMode, 0) << c.name;
    EXPECT_EQ(l->Front.Lock, 4) << c.name;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(l->blurLeaf[0]), 9) << c.name;
    EXPECT_EQ(slot(70).CropMode, 1) << c.name;
  }
}

// Clip names holding the block's last keyword are passed over whole.
TEST_F(LayerFile, SkippingPassesTheBlockAndChangesNothing) {
  for (const char* front : {"a", "x LayerEnd y", "q\" LayerEnd"}) {
    SCOPED_TRACE(front);
    named(1, front, "LayerEnd");
    const std::string text = Saved();
    ActionLayerResetForRead(ActionLayers);
    slot(1).CropMode = 1;
    std::string next;
    EXPECT_EQ(Read(text + "# camera channels\n", ActionLayerSkipRead, &next), 1);
    EXPECT_EQ(next, "#");
    EXPECT_EQ(slot(1).CropMode, 1);
    EXPECT_STREQ(slot(1).Front.ClipName, "Untitled");
  }
  EXPECT_EQ(Read("no block here\n", ActionLayerSkipRead), 0);
  EXPECT_EQ(Read("ActionLayerFileVersion 1.0\nCreationDate Mon\nLayer 1\n", ActionLayerSkipRead), 0);
}

TEST_F(LayerFile, OldLayerFilesBesideTheSetup) {
  const std::string base = std::string(ZELKO_TEST_TMP) + "/shot";
  const std::string path = base + ".layers";
  named(2, "plate", "key")->Matte.Slip = 5;
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ActionLayerSave(f);
    std::fclose(f);
  }
  ActionLayerResetForRead(ActionLayers);
  EXPECT_EQ(ActionLayerReadOld(base.c_str()), 1);
  EXPECT_EQ(slot(2).Matte.Slip, 5);
  EXPECT_STREQ(slot(2).Front.ClipName, "plate");
  // A name that leaves no room for the extension is refused: nothing read, nothing removed.
  const std::string tooLong(ActionLayerPathSize, 'x');
  EXPECT_EQ(ActionLayerReadOld(tooLong.c_str()), 0);
  ActionLayerRemoveFileOld(tooLong.c_str());
  EXPECT_EQ(ActionLayerReadOld(nullptr), 0);
  ActionLayerRemoveFileOld(base.c_str());
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(ActionLayerReadOld(base.c_str()), 0);  // missing: no message, no change
  EXPECT_EQ(slot(2).Matte.Slip, 5);
  ActionLayerRemoveFileOld(base.c_str());  // removing a missing file is no error
}

}  // namespace
