// The timewarp clip: another clip played at a different speed. The clip keeps the length,
// timing curve, mix factor and rendering mode and decides when its frames are stale; the
// timewarp effect computes them.
#pragma once

#include "model/mo_edit.h"

struct TimewarpInfoStruct {
  float mixFactor;
  RenderingModes renderMode;
  long inputLength;
  long length;
  ChannelStruct* channel;  // the clip's own copy
};

class MoVTW : public MoVEdit {
 public:
  MoVTW() = default;
  MoVTW(MoClipPointer input, float mix, RenderingModes mode, long length, ChannelStruct* curve, long offset);
  MoVTW(const MoVTW& o);
  // Assignment would leave two clips disposing of one curve.
  MoVTW& operator=(const MoVTW&) = delete;
  ~MoVTW() override;

  int whatIs() const override { return ClassIdMoVTW; }
  bool isA(int id) const override { return id == ClassIdMoVTW || MoVEdit::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  // Copies whatever the argument says, unlike a source, which is shared on 0; the copy still
  // points at the same input.
  MoClip* dup(int) override { return new MoVTW(*this); }
  ClipRecord* render(ComputeModes mode) override;
  ClipFrame* GetInfoOnFrame(long frame, int* info) override;
  // Negative when reversed, so a caller that wants a frame count takes the absolute value.
  long GetLength() override { return length; }
  int cut(MoClipPointer& left, MoClipPointer& right, long cutAt) override;
  MoClipPointer GetInputClip(int) override { return input; }
  int GetNumberInputClips() override { return input ? 1 : 0; }
  MoClipPointer GetInputClipAt(long frame, long& inputFrame) override;
  long getSourceTimecode(FrameCodeModes* mode, long frame) override;
  using MoClip::getSourceTimecode;
  const char* getDescription() override { return constructDescription("TimeWarp"); }

  // Loads a saved curve first. The pointer handed out still belongs to the clip and dangles once
  // setChannel replaces the curve, read runs or the clip is destroyed.
  void getInfo(TimewarpInfoStruct& info);
  // The setters also return 1 for an unchanged value, without marking the clip dirty, so frames
  // already computed stay valid.
  int setRenderMode(RenderingModes mode);
  int setMixFactor(float mix);
  int setLength(long n);
  int setChannel(ChannelStruct* curve);

  float getMixFactor() const { return mixFactor; }
  RenderingModes getRenderMode() const { return renderMode; }
  long getChannelOffset() const { return channelOffset; }
  const char* getSetupName() const { return setupName.text(); }
  // Does not load: null can mean that the saved curve has yet to be fetched.
  ChannelStruct* channelInMemory() const { return channel; }

 private:
  void loadCurve();
  void saveCurve();

  MoClipPointer input;
  float mixFactor = 1.0f;
  RenderingModes renderMode = RENDER_FRAMES;
  int32_t length = 1;
  ChannelStruct* channel = nullptr;
  PoString setupName;
  // Passed to the effect beside the curve; it is not written to the stream and is 0 after a read.
  int32_t channelOffset = 0;
};

PoBase* createMoVTW();
PbError readMoVTW(PoInput& in, PoBase* obj);
