// The EDL clip list: the video events merged into members, the black that fills record gaps,
// the tape order of capture, the search of the desktop by source timecode, the capture of the
// missing members from the deck, and the assembly of the list into one edited clip.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "desktop/edl.h"
#include "desktop/editing.h"
#include "desktop/softedit.h"
#include "model/edit.h"
#include "model/edl_functions.h"
#include "model/libclip.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"

ClipListMember* ClipList = nullptr;
ClipListMember* ClipListTail = nullptr;
ClipListMember* ClipListBModeHead = nullptr;
int32_t NbFramesToCapture = 0, NbFramesCaptured = 0, NbClipsToCapture = 0, NbClipsCaptured = 0;
char EDLStartIn[TimecodeTextSize] = "00:00:00:00";
FrameCodeModes RecordFCM = FCM_DEFAULT;

namespace {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  char text[MessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  MessageDisplay(703, text);
}

void interruptCheck() {
  if (EDLInteraction.Interrupt && EDLInteraction.Interrupt()) Error(5);
}
void interruptRead() {
  if (EDLInteraction.Interrupt) EDLInteraction.Interrupt();
}
int32_t confirm() { return EDLInteraction.Confirm ? EDLInteraction.Confirm() : 1; }

void copyTimecode(char (&to)[TimecodeTextSize], const char* from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// The open clip of the walk: the fields of the event that opened it, with the source and
// record outs that absorbed events moved on.
struct OpenClip {
  EDLEventFields e;
  int32_t gap = 0;
};

bool sameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The frames of one day in a counting (those of 24:00:00:00).
long dayFrames(FrameCodeModes mode) { return TCIntsToFrames(24, 0, 0, 0, ValidateFCM(mode)); }

// Frames from one text to another on a day that wraps at midnight: a text more than half a day
// before the other is taken as past midnight, so that a list or a tape running through
// 00:00:00:00 goes on into the next day.
long span(const char* from, const char* to, FrameCodeModes mode) {
  const long frames = TCstringGetLength(from, to, mode);
  return frames < -dayFrames(mode) / 2 ? frames + dayFrames(mode) : frames;
}

// The mode in which to read a clip's label against a member's texts. The deck labels what it
// captures with the digits it was asked for in non-drop counting, even off a drop-frame tape; so
// between the two 30-frame countings the label's digits are respelled in the member's counting.
FrameCodeModes inMemberCounting(char (&label)[TimecodeTextSize], FrameCodeModes labelMode, FrameCodeModes memberMode) {
  const FrameCodeModes from = ValidateFCM(labelMode), to = ValidateFCM(memberMode);
  const auto thirty = [](FrameCodeModes m) { return m == FCM_30 || m == FCM_30_DROP; };
  if (from == to || !thirty(from) || !thirty(to) || label[0] == '-') return labelMode;
  int h = 0, m = 0, s = 0, f = 0;
  TCStringToInts(label, &h, &m, &s, &f);
  TCIntsToString(h, m, s, f, to, label);
  return to;
}

// A product of single precision truncated to frames, held to the 32-bit frame counts (a speed
// read from the list can be as large as a float).
long truncatedFrames(float product) {
  return long(std::trunc(std::clamp(double(product), -2147483648.0, 2147483647.0)));
}

// The amount by which an absorbed event moves the open clip's source out, or false when the
// event does not continue it. Products and ratios in single precision, truncated.
bool mergeAmount(const EDLEventFields& c, const EDLEventFields& e, long* amount) {
  const float L = float(e.effectLayerLength);
  if (e.speed == 1.0f || e.speed != c.speed) {
    if (c.recordLength == 0 || e.recordLength == 0) {
      if (!(c.speed == 1.0f && e.speed == 1.0f && e.recordLength == 0)) return false;
      if (c.sourceLength == c.recordLength) {
        *amount = c.sourceLength < 1 ? -e.effectLayerLength : e.effectLayerLength;
        return true;
      }
      if (c.recordLength == 0) return false;
      *amount = truncatedFrames(L * float(c.sourceLength) / float(c.recordLength));
      return true;
    }
    const float a = float(c.sourceLength) / float(c.recordLength);
    const float b = float(e.sourceLength) / float(e.recordLength);
    const float smaller = float(std::min(c.recordLength, e.recordLength));
    if (!(std::fabs(a - b) <= 1.0f / smaller)) return false;
    *amount = long(std::trunc(L * float(c.sourceLength) / float(c.recordLength)));
    return true;
  }
  *amount = truncatedFrames(L * e.speed);
  return true;
}

// Appends the open clip, after the black of its gap; `extend` moves its outs by its own
// layer length first (every clip but the last).
void closeClip(OpenClip& o, bool extend) {
  EDLEventFields& c = o.e;
  if (extend) {
    const long L = c.effectLayerLength;
    long by;
    if (c.sourceLength < 0) by = -L;
    else if (c.speed == 1.0f) {
      // A clip of record length 0 and a different source length moves by the layer length.
      by = c.sourceLength == c.recordLength || c.recordLength == 0 ? L : L * c.sourceLength / c.recordLength;
    } else {
      by = truncatedFrames(float(L) * c.speed);
    }
    TCstringAddLength(c.sourceOut, by, c.sourceMode);
    TCstringAddLength(c.recordOut, L, RecordFCM);
  }
  const long sourceLength = span(c.sourceIn, c.sourceOut, c.sourceMode);
  if (sourceLength < 0) {
    c.speed = -std::fabs(c.speed);
    TCstringAddLength(c.sourceIn, 1, c.sourceMode);
    TCstringAddLength(c.sourceOut, 1, c.sourceMode);
    char t[TimecodeTextSize];
    std::memcpy(t, c.sourceIn, sizeof t);
    std::memcpy(c.sourceIn, c.sourceOut, sizeof t);
    std::memcpy(c.sourceOut, t, sizeof t);
  } else if (sourceLength == 0) {
    TCstringAddLength(c.sourceOut, 1, c.sourceMode);
  }
  if (o.gap > 0 && ClipList) {
    const long n = FillGapsMode == 1 ? 1 : o.gap;
    char blackOut[TimecodeTextSize] = "00:00:00:00";
    TCstringAddLength(blackOut, n, c.sourceMode);
    AddClipListMember(0, "BLK", "00:00:00:00", blackOut, c.sourceMode, 1.0f, n, "C", 0);
  }
  AddClipListMember(c.number, c.reel.c_str(), c.sourceIn, c.sourceOut, c.sourceMode, c.speed,
                    span(c.recordIn, c.recordOut, RecordFCM), c.effectType.c_str(), c.effectLength);
}

// Restores the reader's sort order however the walk ends.
struct SortModeKeeper {
  int saved = edl_get_sort_mode();
  SortModeKeeper() { edl_set_sort_mode(1); }
  ~SortModeKeeper() { edl_set_sort_mode(saved); }
};

MoClip* unavailable() { return SoftVSrcUnavailableCreate(); }

// A member's clip that holds its frames: none, the placeholder and the shared black count as
// not found.
bool found(const ClipListMember* m) { return m->clip && m->clip != unavailable(); }

// Makes `clip` the one found or captured for the member, and its clip until it is prepared.
void setSourceClip(ClipListMember* m, MoClip* clip) {
  if (m->sourceClip != clip) {
    if (clip) objRef(clip);
    MoClip* old = m->sourceClip;
    m->sourceClip = clip;
    if (old) objUnref(old);
  }
  EDLSetMemberClip(m, clip);
}

// One reference held by a local for the length of an assembly step.
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { set(nullptr); }
  void set(MoClip* c) {
    if (c) objRef(c);
    if (clip_) objUnref(clip_);
    clip_ = c;
  }
  MoClip* get() const { return clip_; }

 private:
  MoClip* clip_ = nullptr;
};

}  // namespace

bool EDLMemberIsBlack(const ClipListMember* m) { return m && strncasecmp(m->reel.c_str(), "BL", 2) == 0; }

void EDLSetMemberClip(ClipListMember* m, MoClip* clip) {
  if (!m || m->clip == clip) return;
  if (clip) objRef(clip);
  MoClip* old = m->clip;
  m->clip = clip;
  if (old) objUnref(old);
}

// ---- Reading ------------------------------------------------------------------------
EDLEventFields ReadEvent() {
  EDLEventFields e;
  char text[EDLFieldSize];
  e.number = edl_get_event_num();
  e.reel = edl_get_reel(text, sizeof text);
  e.channels = edl_get_channels(text, sizeof text);
  edl_get_sin(e.sourceIn, sizeof e.sourceIn);
  edl_get_sout(e.sourceOut, sizeof e.sourceOut);
  e.sourceMode = edl_get_source_fcm();
  e.sourceLength = int32_t(span(e.sourceIn, e.sourceOut, e.sourceMode));
  edl_get_rin(e.recordIn, sizeof e.recordIn);
  edl_get_rout(e.recordOut, sizeof e.recordOut);
  RecordFCM = edl_get_rec_fcm();
  e.recordLength = int32_t(span(e.recordIn, e.recordOut, RecordFCM));
  e.effectType = edl_get_effect_type(text, sizeof text);
  e.effectLength = int32_t(edl_get_effect_length());
  e.effectLayerLength = int32_t(edl_get_effect_layer_length());
  e.effectParam = edl_get_effect_param(text, sizeof text);
  edl_get_speed(&e.speed);
  return e;
}

// ---- Building -----------------------------------------------------------------------
void EDLBuildClipList() {
  if (edl_empty()) return;
  SortModeKeeper keeper;
  // The events in record order, each with the record in of the main-line event it belongs to
  // (its own, or the one it is layered on).
  struct Walked {
    EDLEventFields e;
    std::string groupIn;
  };
  std::vector<Walked> events;
  bool layerFollows = false;
  for (edl_top(); !edl_end(); edl_next_event()) {
    EDLEventFields e = ReadEvent();
    events.push_back({e, layerFollows ? events.back().groupIn : std::string(e.recordIn)});
    layerFollows = edl_multi_layered() != 0;
  }
  // Through midnight, the record order of the texts puts the next day's events first (those
  // whose record in is more than half a day before that of the event through midnight): they
  // go after the day's, with their layers. When no event spans midnight but the list crosses it
  // between two events, the day's first event is the one whose record in is more than half a
  // day after that of the video event before it.
  const long half = dayFrames(RecordFCM) / 2;
  std::string midnight;
  for (const Walked& w : events) {
    if (w.e.channels.find('V') == std::string::npos || w.e.recordLength <= 0 ||
        TCstringGetLength(w.e.recordIn, w.e.recordOut, RecordFCM) >= 0)
      continue;
    midnight = w.e.recordIn;
    break;
  }
  const Walked* before = nullptr;
  for (const Walked& w : events) {
    if (!midnight.empty()) break;
    if (w.e.channels.find('V') == std::string::npos || w.e.recordLength < 0) continue;
    if (before && TCstringGetLength(before->groupIn.c_str(), w.groupIn.c_str(), RecordFCM) > half) {
      midnight = w.groupIn;
      break;
    }
    before = &w;
  }
  if (!midnight.empty())
    std::stable_partition(events.begin(), events.end(), [&](const Walked& x) {
      return TCstringGetLength(midnight.c_str(), x.groupIn.c_str(), RecordFCM) >= -half;
    });
  bool open = false, overlapsConfirmed = false, gapsConfirmed = false;
  OpenClip clip;
  for (const Walked& w : events) {
    const EDLEventFields& e = w.e;
    if (e.channels.find('V') == std::string::npos) continue;
    if (e.recordLength < 0) {
      say("Event %03d: record out %s is before its record in %s; event not used", e.number, e.recordOut, e.recordIn);
      continue;
    }
    if (!open) {
      copyTimecode(EDLStartIn, e.recordIn);
      clip.e = e;
      clip.gap = 0;
      open = true;
      continue;
    }
    const long gap = span(clip.e.recordOut, e.recordIn, RecordFCM) - e.effectLength;
    const bool transition = !e.effectType.empty() && (e.effectType[0] == 'D' || e.effectType[0] == 'W');
    if (gap < 0 && !transition && !overlapsConfirmed) {
      say("Error: %ld frame overlap at %s. Resulting clip length won't be accurate. Continue?\n", -gap, e.recordIn);
      if (!confirm()) Error(10);
      say("(Further frame overlaps will not be confirmed.)");
      overlapsConfirmed = true;
    }
    if (gap > 0 && FillGapsMode == 1 && !gapsConfirmed) {
      say("%ld frame gap detected at %s. Resulting clip length won't be accurate. Continue?\n", gap, e.recordIn);
      if (!confirm()) Error(10);
      say("(Further frame gaps will not be confirmed.)");
      gapsConfirmed = true;
    }
    long amount = 0;
    if (e.reel == clip.e.reel && sameText(e.sourceIn, clip.e.sourceOut) && sameText(e.recordIn, clip.e.recordOut) &&
        mergeAmount(clip.e, e, &amount)) {
      copyTimecode(clip.e.sourceOut, e.sourceOut);
      TCstringAddLength(clip.e.sourceOut, amount, clip.e.sourceMode);
      copyTimecode(clip.e.recordOut, e.recordOut);
      TCstringAddLength(clip.e.recordOut, e.effectLayerLength, RecordFCM);
      continue;
    }
    closeClip(clip, true);
    clip.e = e;
    clip.gap = int32_t(gap);
  }
  if (open) closeClip(clip, false);
  SortBModeClipList();
}

ClipListMember* AddClipListMember(int32_t eventNumber, const char* reel, const char* sourceIn, const char* sourceOut,
                                  FrameCodeModes mode, float speed, long length, const char* effectType,
                                  long effectLength) {
  if (length == 0) return nullptr;
  auto* m = new ClipListMember;
  m->eventNumber = eventNumber;
  m->reel = reel ? reel : "";
  copyTimecode(m->sourceIn, sourceIn);
  copyTimecode(m->sourceOut, sourceOut);
  m->frameCodeMode = mode;
  m->length = int32_t(speed < 0 ? -length : length);
  m->effectType = effectType ? effectType : "";
  m->effectLength = int32_t(effectLength);
  m->previous = ClipListTail;
  if (ClipListTail) ClipListTail->next = m;
  else ClipList = m;
  ClipListTail = m;
  return m;
}

void DeleteClipList() {
  for (ClipListMember* m = ClipListTail; m;) {
    ClipListMember* before = m->previous;
    setSourceClip(m, nullptr);
    delete m;
    m = before;
  }
  ClipList = ClipListTail = ClipListBModeHead = nullptr;
  NbFramesToCapture = NbFramesCaptured = NbClipsToCapture = NbClipsCaptured = 0;
}

// Ascending by reel, then by source in (byte comparisons), equal members in edit order: the
// order that swapping neighbours until a pass makes no swap gives, without its passes.
void SortBModeClipList() {
  std::vector<ClipListMember*> order;
  for (ClipListMember* m = ClipList; m; m = m->next) order.push_back(m);
  std::stable_sort(order.begin(), order.end(), [](const ClipListMember* a, const ClipListMember* b) {
    const int reel = std::strcmp(a->reel.c_str(), b->reel.c_str());
    if (reel != 0) return reel < 0;
    return std::strcmp(a->sourceIn, b->sourceIn) < 0;
  });
  ClipListBModeHead = order.empty() ? nullptr : order.front();
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->bModePrevious = i ? order[i - 1] : nullptr;
    order[i]->bModeNext = i + 1 < order.size() ? order[i + 1] : nullptr;
  }
}

void DisplayClipList() {}
void DisplayClipListBMode() {}

// ---- Finding the members' clips -----------------------------------------------------
void UpdateClipList() {
  NbFramesToCapture = NbFramesCaptured = NbClipsToCapture = NbClipsCaptured = 0;
  // The frame totals are summed in 64 bits and shown held within 32: some eight hundred
  // day-long events pass 2^31 frames.
  int64_t toCapture = 0, captured = 0;
  auto held = [](int64_t total) { return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)); };
  for (ClipListMember* m = ClipList; m; m = m->next) {
    interruptCheck();
    const bool black = EDLMemberIsBlack(m);
    const int32_t frames = int32_t(span(m->sourceIn, m->sourceOut, m->frameCodeMode));
    if (!black) {
      ++NbClipsToCapture;
      toCapture += frames;
      NbFramesToCapture = held(toCapture);
    }
    EDLSearchClip(m);
    if (m->clip && !black) {
      ++NbClipsCaptured;
      captured += frames;
      NbFramesCaptured = held(captured);
    }
  }
}

MoClip* EDLSearchClip(ClipListMember* m) {
  if (!m) return nullptr;
  if (found(m)) return m->clip;
  if (EDLMemberIsBlack(m)) return nullptr;
  say("Searching clip for event %03d", m->eventNumber);
  const long length = span(m->sourceIn, m->sourceOut, m->frameCodeMode);
  for (int16_t r = 0; r < ReelCount - 1; ++r) {
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      ClipStruct* rec = Clip[r][c];
      if (!rec || !rec->SoftClip || rec->Frames < 1) continue;
      char first[TimecodeTextSize], last[TimecodeTextSize];
      FrameCodeModes mode = FCM_DEFAULT;
      softGetTimecode(rec->SoftClip, 0, rec->Frames - 1, last, &mode);
      softGetTimecode(rec->SoftClip, 0, 0, first, &mode);
      // Frames from the clip's first frame; a clip whose source runs backwards is matched over
      // the same span.
      const long extent = span(first, last, mode);
      const long lo = std::min(0L, extent), hi = std::max(0L, extent) + 1;
      const FrameCodeModes counting = inMemberCounting(first, mode, m->frameCodeMode);
      const long in = span(first, m->sourceIn, counting), out = in + length;
      if (lo <= in && in <= hi && lo <= out && out <= hi) {
        setSourceClip(m, rec->SoftClip);
        return m->clip;
      }
    }
  }
  return nullptr;
}

// ---- Capture ------------------------------------------------------------------------
void UpdateTCDisplays(const char* sourceIn, const char* sourceOut) {
  uint8_t in[4], out[4];
  TCstringTCuchar(sourceIn, &in[0], &in[1], &in[2], &in[3]);
  TCstringTCuchar(sourceOut, &out[0], &out[1], &out[2], &out[3]);
  if (EDLNeighbours.VtrSetRecordRange) EDLNeighbours.VtrSetRecordRange(in, out);
}

void EDLCapture() {
  if (!ClipList) {
    say("No EDL Loaded / No Active Events");
    return;
  }
  // The click on the item is let go first: with a mouse a held button is a stop, and the
  // capture would end before its first member.
  if (EDLInteraction.WaitRelease) EDLInteraction.WaitRelease();
  interruptRead();
  CursorChange(0);
  say("Auto-Capturing");
  UpdateClipList();
  const bool ranThrough = CaptureClipList();
  MenuDisplay();
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  CursorChange(1);
  if (EDLInteraction.Bell) EDLInteraction.Bell();
  say(ranThrough ? "Auto-Capture completed" : "Auto-Capture stopped");
}

bool CaptureClipList() {
  interruptRead();
  const ClipListMember* askedFor = nullptr;  // the member whose reel was asked for last
  bool skip = false;
  for (ClipListMember* m = ClipListBModeHead; m; m = m->bModeNext) {
    if (found(m) || EDLMemberIsBlack(m)) continue;
    const int32_t frames = int32_t(span(m->sourceIn, m->sourceOut, m->frameCodeMode));
    char start[TimecodeTextSize];
    copyTimecode(start, m->sourceIn);
    // Handles that reach back past 00:00:00:00 start on the day before, as a tape through
    // midnight runs: a text below zero would be read by the deck as some other time.
    long back = HeadTailFrames.Value;
    if (TCstringFrames(start, m->frameCodeMode) < back) back -= dayFrames(m->frameCodeMode);
    TCstringAddLength(start, -back, m->frameCodeMode);
    const int32_t count = frames + 2 * HeadTailFrames.Value;
    UpdateTCDisplays(start, m->sourceOut);
    if (!askedFor || askedFor->reel != m->reel) {
      say("About to capture from VTR.  Please insert tape %s", m->reel.c_str());
      skip = !confirm();
      if (skip) say("Tape %s skipped", m->reel.c_str());
      askedFor = m;
    }
    if (!skip) {
      say("Capture %d/%d (%d%% done)\n", NbClipsCaptured + 1, NbClipsToCapture,
          NbFramesToCapture ? int32_t(100LL * NbFramesCaptured / NbFramesToCapture) : 0);
      uint8_t h, mi, s, f;
      TCstringTCuchar(start, &h, &mi, &s, &f);
      CursorChange(0);
      if (!EDLNeighbours.VtrCapture) Error(223);
      DestinationClipPtr = EDLNeighbours.VtrCapture(h, mi, s, f, count, 1);
      CursorChange(1);
      if (EDLNeighbours.VtrCaptureStatus && *EDLNeighbours.VtrCaptureStatus != 0) return false;
      ++NbClipsCaptured;
      // Held within 32 bits as the totals are: some thousand day-long events pass 2^31.
      NbFramesCaptured = int32_t(std::clamp<int64_t>(int64_t(NbFramesCaptured) + frames, INT32_MIN, INT32_MAX));
      setSourceClip(m, DestinationClipPtr ? DestinationClipPtr->SoftClip : nullptr);
    }
    interruptCheck();
  }
  return true;
}

// ---- Assembly -----------------------------------------------------------------------
MoClip* EDLPrepareClip(ClipListMember* m) {
  if (!m) return nullptr;
  // A clip given to the member before it was ever prepared is the one it was found in.
  if (!m->sourceClip && found(m) && m->clip != SoftVSrcBlkCreate()) setSourceClip(m, m->clip);
  if (MoClip* clip = m->sourceClip) {
    EDLSetMemberClip(m, clip);
    char own[TimecodeTextSize];
    FrameCodeModes mode = FCM_DEFAULT;
    softGetTimecode(clip, 1, 0, own, &mode);
    mode = inMemberCounting(own, mode, m->frameCodeMode);
    m->clipIn = int32_t(span(own, m->sourceIn, mode));
    m->clipOut = int32_t(span(own, m->sourceOut, mode));
    const long s = span(m->sourceIn, m->sourceOut, m->frameCodeMode);
    const long clipLength = softGetLength(clip);
    if (s == m->length) return m->clip;
    if (std::labs(s) < 2) {
      const ClipFrame* frame = m->clipIn >= 0 && m->clipIn < clipLength ? GetInfoOnFrame(clip, m->clipIn, nullptr)
                                                                       : nullptr;
      const int32_t length = std::abs(m->length);
      EDLSetMemberClip(m, frame ? SoftVSrcVirtualCreate(frame->No, length) : unavailable());
      m->clipIn = 0;
      m->clipOut = length;
      return m->clip;
    }
    const long newLength = clipLength * m->length / s;
    float mix = 0.0f;
    int32_t fieldMode = 0;
    if (m->length != -s) {
      mix = EDLNeighbours.TimewarpMix ? *EDLNeighbours.TimewarpMix : 0.0f;
      fieldMode = EDLNeighbours.TimewarpFieldMode ? *EDLNeighbours.TimewarpFieldMode : 0;
    }
    EDLSetMemberClip(m, timewarpCreate(clip, mix, RenderingModes(fieldMode), newLength, nullptr, 0));
    m->clipIn = int32_t(long(m->clipIn) * m->length / s);
    m->clipOut = m->clipIn + m->length;
    if (m->length < 0) {
      m->clipIn = int32_t(m->clipOut - newLength);
      m->clipOut = m->clipIn - m->length;
    }
    return m->clip;
  }
  EDLSetMemberClip(m, EDLMemberIsBlack(m) ? SoftVSrcBlkCreate() : unavailable());
  m->clipIn = 0;
  m->clipOut = std::abs(m->length);
  return m->clip;
}

void EDLAssemble() {
  if (!ClipList) {
    say("No EDL Loaded / No Active Events");
    return;
  }
  const int16_t reel = EDLInteraction.ChooseDestReel ? EDLInteraction.ChooseDestReel() : DestinationReel;
  interruptRead();
  CursorChange(0);
  UpdateClipList();

  ClipListMember* last = ClipListTail;
  EDLPrepareClip(last);
  Held result;
  result.set(last->clip);
  long resultIn = last->clipIn, resultOut = last->clipOut;
  std::string pendingType = last->effectType;
  long pendingLength = last->effectLength;
  MoTransition* transition = nullptr;
  long room = 0;
  const EditingNeighbourHooks& fx = EditingNeighbours;
  for (ClipListMember* m = last->previous; m; m = m->previous) {
    interruptCheck();
    EDLPrepareClip(m);
    MoClip* next;
    if (pendingType == "C") {
      next = montageSplice(m->clip, m->clipIn, m->clipOut - 1, result.get(), resultIn, resultOut - 1);
      transition = nullptr;
    } else {
      if (transition && room < pendingLength) trxRecompute(transition, COMPUTE_MISSING);
      const DissolveTypes type = DissolveTypes(fx.DissolveOperation ? *fx.DissolveOperation : 0);
      const RenderingModes mode = fx.DissolveRenderMode && fx.DissolveRenderMode() == 1 ? RENDER_FIELDS : RENDER_FRAMES;
      next = montageDissolve(m->clip, m->clipIn, m->clipOut - 1, result.get(), resultIn, resultOut - 1, pendingLength,
                             type, mode, nullptr);
      const long p = m->clipOut - m->clipIn - 1;
      const MoTransition* at = nullptr;
      if (next) montageGetTrxAt(next, p, TRX_INSIDE, &at, nullptr);
      transition = const_cast<MoTransition*>(at);
      room = p - pendingLength;
    }
    if (!next) Error(10);
    result.set(next);
    resultIn = 0;
    say("Assembling event %03d", m->eventNumber);
    resultOut = softGetLength(next);
    pendingType = m->effectType;
    pendingLength = m->effectLength;
  }

  // A list of one member builds no montage; when the member is a part of its clip, that part
  // is taken out, so the result holds the member's frames and its clip stays where it is. The
  // member is rendered first: a timewarp has no frames to take out until it is computed. A
  // reversed timewarp's length is negative. The shared placeholders of missing frames and of
  // black are taken out whole too: moved and renamed, every later missing member would be
  // the assembled clip.
  const bool shared = result.get() == unavailable() || result.get() == SoftVSrcBlkCreate();
  if (!last->previous && (shared || resultIn != 0 || resultOut != std::labs(softGetLength(result.get())))) {
    softRender(result.get(), COMPUTE_MISSING);
    result.set(softExtract(result.get(), resultIn, resultOut - 1));
  }
  MoClip* clip = result.get();
  softRender(clip, ComputeModes(GlobalComputeMode));
  softMove(clip, reel, -1);
  SoftClipSetName(clip, EDLLibraryName);
  char start[TimecodeTextSize];
  copyTimecode(start, EDLStartIn);
  softSetTimecode(clip, 0, start, RecordFCM);
  ReelCenterClip(reel, -1, 0);
  ReelUpdate(reel);
  MenuDisplay();
  CursorChange(1);
  if (EDLInteraction.Bell) EDLInteraction.Bell();
  say("Assembly process complete");
}
