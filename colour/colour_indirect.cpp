// The colour module lent to other modules: the context stack that switches the current
// correction, buffers and callbacks to a caller's and back, the indirect edit, the one-frame
// render of a caller's correction, and the caller's setup files.
#include <cstdlib>
#include <cstring>

#include "base/library_path.h"
#include "channels/chEdit.h"
#include "colour/colour.h"
#include "colour/corrFile.h"
#include "colour/corrRender.h"
#include "colour/corrUtils.h"
#include "colour/vectorScope.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "shell/menu_dispatch.h"
#include "zevezazave/frameGeometry.h"

#include <unistd.h>

namespace {

void stage(int32_t s) {
  if (ColourStageWatch) ColourStageWatch(s);
}

// Makes the correction's channel tree and curves the editors' channels, and its current layer
// the layer choice and the balance scope's target, so that the fields, a typed value and a
// scope drag all go to the layer the correction holds as current.
void attach(Correction* c) {
  ColourCurrent.correction = c;
  ColourLayer = CorrGetCurrentLayer(c);
  VectorScopeSetCurrent(ColourVectorScope, ColourLayer);
  ChannelStruct* tree = CorrGetChannel(c);
  if (ColourEditor && tree) {
    CeAddChannel(ColourEditor, tree);
    CeSetTopLevelChannel(ColourEditor, tree);
  }
  if (tree) ChSetUpdateCallbackRec(tree, ColourChannelUpdate, nullptr);
  ChannelStruct* curves = CorrGetCurves(c);
  if (ColourCurvesEditor && curves) {
    CeAddChannel(ColourCurvesEditor, curves);
    CeSetTopLevelChannel(ColourCurvesEditor, curves);
  }
  ColourSelectCurve(ColourLevelsChannel);
}

void detach(Correction* c) {
  ChCutChildFromParent(CorrGetChannel(c));
  ChCutChildFromParent(CorrGetCurves(c));
}

void releaseSetupPath() {
  std::free(ColourSetupPath);
  ColourSetupPath = nullptr;
}

}  // namespace

int32_t ColourPushContext(Correction* correction) {
  if (ColourStackDepth >= ColourStackSize) return 0;
  ColourContext& saved = ColourStack[ColourStackDepth++];
  saved = ColourCurrent;
  saved.currentFrame = ColourFrame.Value;
  saved.frameCount = ColourFrames.Value;
  saved.selectMode = ColourSelectMode;
  saved.editorChannel = CeGetCurrentChannel(ColourEditor);
  saved.editorKey = ColourEditor ? ColourEditor->currentKey : -1;
  saved.autoKey = ColourAutoKeyMode;
  detach(ColourCurrent.correction);
  attach(correction);
  // The saved channel belongs to the tree just taken out of the editor: the key steps and the
  // value keypad must not follow it. The pop makes it current again.
  if (ColourEditor) {
    CeSetCurrentChannel(ColourEditor, nullptr);
    ColourEditor->currentKey = -1;
  }
  return 1;
}

void ColourPopContext() {
  if (ColourStackDepth <= 0) return;
  const ColourContext& saved = ColourStack[ColourStackDepth - 1];
  Correction* previous = ColourCurrent.correction;
  ColourCurrent = saved;
  ColourFrame.Value = saved.currentFrame;
  ColourFrames.Value = saved.frameCount;
  ColourFrame.Max = saved.frameCount;
  ColourSelectMode = saved.selectMode;
  detach(previous);
  attach(saved.correction);
  if (ColourEditor) {
    CeSetCurrentChannel(ColourEditor, saved.editorChannel);
    ColourEditor->currentKey = saved.editorKey;
    CeSetCurrentFrame(ColourEditor, float(saved.currentFrame));
  }
  ColourAutoKeyMode = saved.autoKey;
  CorrSetAutoKey(saved.correction, saved.autoKey);
  --ColourStackDepth;
}

void ColourIndirectCall(Correction* correction, uint8_t* front, uint8_t* back, uint8_t* matte,
                        uint8_t* result, uint8_t* display, uint8_t* spare, uint8_t* hueSource,
                        uint8_t* source, uint8_t* output, uint8_t* back32, ColourLoader frontLoader,
                        ColourLoader backLoader, ColourLoader matteLoader, ColourSink outputSink,
                        ColourEndCallback endCallback, int32_t frame, int32_t frames,
                        int32_t autoKey, int32_t backup, ColourShowResult showResult,
                        void* clientData) {
  // A nesting deeper than the stack would leave the module on a record not the caller's.
  if (!correction || ColourStackDepth >= ColourStackSize) return;
  ColourCalledIndirect = backup;
  if (backup) {
    CorrDispose(&ColourBackup);
    ColourBackup = CorrAllocate("backup");
    CorrCopyAllValues(correction, ColourBackup);
  }
  ColourShowResultFunction = showResult;
  ColourShowResultData = clientData;
  ColourDoIndirectResult = showResult ? 1 : 0;
  ColourIndirect = 1;
  ColourPushContext(correction);

  ColourContext& c = ColourCurrent;
  c.front = front, c.back = back ? back : front, c.matte = matte, c.result = result;
  c.display = display, c.spare = spare, c.hueSource = hueSource, c.source = source;
  c.output = output, c.back32 = back32;
  ColourSelectMode = matte && matteLoader ? 2 : back && backLoader ? 1 : 0;
  c.frontLoader = frontLoader, c.backLoader = backLoader, c.matteLoader = matteLoader;
  c.outputSink = outputSink, c.endCallback = endCallback;
  ColourFrames.Value = frames > 0 ? frames : 1;
  ColourFrame.Max = ColourFrames.Value;
  ColourFrame.Value = frame;
  ColourAutoKeyMode = autoKey;
  CorrSetAutoKey(correction, autoKey);

  ColourEnter();
  if (ColourEditor) CeBackupChannel(ColourEditor);
  if (ColourCurvesEditor) CeBackupChannel(ColourCurvesEditor);
  ColourSetFrame(float(ColourFrame.Value), 1);
  // The entry rewired the source with the fields as they were before the caller's values came
  // in; the full redo it marked still stands, so this rewires it with the caller's channels.
  ColourRewireSource();
  ColourCache.sourceDirty = 1;
  ColourCache.sampleRecompute = 1;
  ColourRender();
  releaseSetupPath();
}

void ColourIndirectEnd() {
  if (ColourCurrent.endCallback) ColourCurrent.endCallback(ColourFrame.Value, ColourSetupPath);
  ColourShowResultFunction = nullptr;
  ColourShowResultData = nullptr;
  ColourDoIndirectResult = 0;
  ColourIndirect = 0;
  ColourPopContext();
  ColourSetFrame(float(ColourFrame.Value), 1);
}

int32_t ColourIndirectProcessBuffer(Correction* correction, uint8_t* front, uint8_t* back,
                                    uint8_t* matte, uint8_t* destination, int32_t frame) {
  const int32_t indirect = ColourIndirect, selectMode = ColourSelectMode;
  if (!correction || !front || !destination) return 0;
  ColourIndirect = 1;
  ColourSelectMode = matte ? 2 : back ? 1 : 0;
  if (!ColourPushContext(correction)) {
    ColourIndirect = indirect;
    ColourSelectMode = selectMode;
    return 0;
  }
  // The frame is the correction's only: the module's own frame field stays.
  const int32_t moduleFrame = ColourFrame.Value;
  ColourSetFrame(float(frame), 1);
  ColourRenderBuffer(front, back, matte, destination);
  ColourFrame.Value = moduleFrame;
  ColourIndirect = indirect;
  ColourPopContext();
  ColourValuesFromCorrection();
  ColourSelectMode = selectMode;
  return 1;
}

int32_t ColourComputeGGOLut(Correction* c, uint16_t* lut, int32_t layer, int32_t reset) {
  if (reset) CorrRenderInitLut(lut);
  int32_t changed = 0;
  for (int32_t colour = 1; colour <= 3; ++colour)
    changed |= CorrRenderComputeGGOLut(lut + (colour - 1) * 256, CorrGetGammaRGB(c, layer, colour),
                                       CorrGetGainRGB(c, layer, colour), CorrGetOffsetRGB(c, layer, colour));
  changed |= CorrRenderComputeGBCOLut(lut, CorrGetGamma(c, layer), CorrGetContrast(c, layer),
                                      CorrGetBrightness(c, layer), CorrGetOffset(c, layer));
  return changed != 0;
}

int32_t ColourComputeLevelsLut(Correction* c, uint16_t* lut, int32_t layer, int32_t reset) {
  if (reset) CorrRenderInitLut(lut);
  int32_t changed = 0, inBlack = 0, inWhite = 255, outBlack = 0, outWhite = 255;
  for (int32_t channel = 1; channel <= 3; ++channel) {
    CorrGetHistMinMax(c, layer, channel, &inBlack, &inWhite, &outBlack, &outWhite);
    changed |= CorrRenderComputeHistLut(lut + (channel - 1) * 256, inBlack, inWhite, outBlack, outWhite);
  }
  CorrGetHistMinMax(c, layer, 0, &inBlack, &inWhite, &outBlack, &outWhite);
  for (int32_t colour = 0; colour < 3; ++colour)
    changed |= CorrRenderComputeHistLut(lut + colour * 256, inBlack, inWhite, outBlack, outWhite);
  return changed != 0;
}

int32_t ColourComputeRangeLut(Correction* c, uint16_t* lut, int32_t layer, int32_t reset) {
  const int32_t tone = ColourComputeGGOLut(c, lut, layer, reset);
  const int32_t levels = ColourComputeLevelsLut(c, lut, layer, 0);
  return tone || levels;
}

// The combined table of the four layers and the curves; 1 when it changes anything.
int32_t ColourBuildTables(Correction* c, uint16_t layers[3][3 * 256], uint16_t* lut) {
  int32_t layered = 0;
  for (int32_t layer = 1; layer <= 3; ++layer) layered |= ColourComputeRangeLut(c, layers[layer - 1], layer, 1);
  CorrRenderInitLut(lut);
  if (layered) CorrRenderBlendLuts(layers[0], layers[1], layers[2], lut);
  const int32_t master = ColourComputeRangeLut(c, lut, 0, 0);
  const int32_t curves = CorrComputeCurveLuts(c, lut);
  stage(ColourStageTables);
  return layered || master || curves;
}

int32_t ColourRenderBuffer(uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t* destination) {
  Correction* c = ColourCurrent.correction;
  const int32_t rewire = ColourRewireRed != 0 || ColourRewireGreen != 1 || ColourRewireBlue != 2;
  const int32_t hue = ColourHue.Value;
  float saturations[4], gains[4];
  int32_t hues[4];
  int32_t saturate = 0, balance = 0;
  for (int32_t layer = 0; layer < 4; ++layer) {
    saturations[layer] = CorrGetSaturation(c, layer);
    saturate |= saturations[layer] != 100.0f;
    hues[layer] = CorrUtils_HueDegrees(CorrGetHueBalance(c, layer));
    gains[layer] = CorrGetGainBalance(c, layer);
    balance |= gains[layer] > 0.0f;
  }
  static uint16_t layers[3][3 * 256], lut[3 * 256];
  const int32_t lookup = ColourBuildTables(c, layers, lut);
  int32_t suppress[6];
  int32_t anySuppress = 0;
  for (int32_t i = 0; i < 6; ++i) anySuppress |= suppress[i] = CorrGetSuppress(c, i);
  const int32_t monochrome = CorrGetGrayScale(c);
  const int32_t colourOps = monochrome || anySuppress;
  const int32_t negative = CorrGetNegative(c);
  const int32_t crop = ColourCropMode;

  if (!rewire && !hue && !saturate && !balance && !lookup && !colourOps && !negative &&
      (!back || (!matte && !crop))) {
    std::memcpy(destination, front, size_t(FrameByteSize));
    stage(ColourStageCopy);
    return 0;
  }
  if (!matte && !crop && !rewire && !hue && !saturate && !balance && !colourOps) {
    // What is left maps each channel on its own (the tables, then the negative; nothing under
    // the alpha 0 of an inverted missing matte): one pass over the frame through their
    // composition, 24 bits to 24 bits.
    uint8_t maps[3][256];
    for (int32_t colour = 0; colour < 3; ++colour)
      for (int32_t v = 0; v < 256; ++v) {
        int32_t x = v;
        if (!ColourInvertMatte) {
          if (lookup) x = lut[colour * 256 + x] & 0xff;
          if (negative) x = 255 - x;
        }
        maps[colour][v] = uint8_t(x);
      }
    CorrRenderMapChannels(front, destination, maps);
    stage(ColourStageAddMatte);
    if (ColourInvertMatte) stage(ColourStageCrop);
    if (lookup) stage(ColourStageLut);
    if (negative) stage(ColourStageNegative);
    return 1;
  }
  CorrRenderAddMatte(front, matte, ColourInvertMatte, destination);
  stage(ColourStageAddMatte);
  if (crop || ColourInvertMatte) {
    CorrRenderCropMatte(destination, matte, ColourInvertMatte, ColourSelectMode != 2, crop, ColourCropLeft.Value,
                        ColourCropRight.Value, ColourCropBottom.Value, ColourCropTop.Value);
    stage(ColourStageCrop);
  }
  if (rewire) {
    CorrRenderRewire(front, destination, ColourRewireRed, ColourRewireGreen, ColourRewireBlue);
    stage(ColourStageRewire);
  }
  if (hue) {
    CorrRenderShiftHueBuffer(destination, destination, hue);
    stage(ColourStageHue);
  }
  if (saturate) {
    CorrRenderSaturate(destination, saturations);
    stage(ColourStageSaturate);
  }
  if (balance) {
    CorrRenderColorBalance(destination, destination, hues, gains);
    stage(ColourStageBalance);
  }
  if (lookup) {
    CorrRenderApplyLut(destination, destination, lut);
    stage(ColourStageLut);
  }
  if (monochrome) {
    CorrRenderMonochrome(destination);
    stage(ColourStageMonochrome);
  } else if (anySuppress) {
    CorrRenderSuppressColours(destination, suppress);
    stage(ColourStageSuppress);
  }
  if (negative) {
    CorrRenderNegative(destination);
    stage(ColourStageNegative);
  }
  if (back && (crop || matte)) {
    CorrRenderBlend(destination, back, destination);
    stage(ColourStageBlend);
  } else if (matte) {
    CorrRenderBlend(destination, front, destination);
    stage(ColourStageBlend);
  }
  IP_PixSizeChange_Buffer_Soft(destination, IP_Buffer, 32, 24);
  std::memcpy(destination, IP_Buffer, size_t(FrameByteSize));
  return 1;
}

int32_t ColourIndirectLoadSetup(const char* path, Correction* correction) { return CorrReadFile(path, correction); }

int32_t ColourIndirectLoadSetupWhole(const char* path, Correction* correction) {
  if (!correction) return 0;
  Correction* read = CorrAllocate(correction->name);
  CorrCopyAllValues(correction, read);
  const int32_t loaded = read && CorrReadFile(path, read) ? 1 : 0;
  if (loaded) CorrCopyAllValues(read, correction);
  CorrDispose(&read);
  return loaded;
}

// The file is made by the correction writer without following a link and with its owner and
// mode set on the open descriptor; a file it could not write is left as it is.
int32_t ColourIndirectSaveSetup(const char* path, Correction* correction) {
  return CorrSaveFile(path, correction);
}

void ColourIndirectResetSetup(Correction* correction) { CorrReset(correction); }
