// Frame-code modes and timecodes: a signed frame count spelled as hours, minutes, seconds and
// frames in 24, 25, 30 or 30 drop-frame counting; the persistent Timecode; plain functions
// over timecode texts and four-integer timecodes; the binding of a timecode to four numeric
// menu fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/po_base.h"
#include "base/numeric_record.h"

enum FrameCodeModes : int32_t {
  FCM_DEFAULT = 0,
  FCM_24 = 24,
  FCM_25 = 25,
  FCM_30 = 30,
  FCM_30_DROP = -1,
};

// A timecode text has at most 12 characters ("-hh:mm:ss:ff"): every function below that
// writes one needs a buffer of this many bytes.
constexpr size_t TimecodeTextSize = 13;

FrameCodeModes GetDefaultFCM();
FrameCodeModes ValidateFCM(FrameCodeModes mode);

class Timecode : public PoBase {
 public:
  Timecode();
  explicit Timecode(long frames);
  Timecode(long frames, FrameCodeModes mode);
  explicit Timecode(const char* text);
  Timecode(const char* text, FrameCodeModes mode);
  Timecode(const Timecode& o);
  ~Timecode() override;

  int whatIs() const override { return ClassIdTimecode; }
  bool isA(int id) const override { return id == ClassIdTimecode || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  void set_frames(long frames) { frames_ = int32_t(frames); }
  void set_stored_frames(long frames) { frames_ = int32_t(frames); }
  void set_frames(long frames, FrameCodeModes mode);
  long get_frames() const { return frames_; }
  long get_stored_frames() const { return frames_; }
  void set_fcm(FrameCodeModes mode) { fcm_ = ValidateFCM(mode); }
  FrameCodeModes get_fcm() const { return fcm_; }
  void set_string(const char* text) { from_string(text); }
  void set_string(const char* text, FrameCodeModes mode);
  // Writes the text form into a buffer of TimecodeTextSize bytes and returns it.
  char* to_string(char* buffer) const;
  // The text form of Timecode(frames, mode), without making one.
  static char* to_string(long frames, FrameCodeModes mode, char* buffer);
  void from_string(const char* text);
  void wrap_frames();

  Timecode operator=(const Timecode& o);
  Timecode operator+(const Timecode& o) const;
  Timecode operator-(const Timecode& o) const;

 private:
  int32_t frames_ = 0;
  FrameCodeModes fcm_;
};

PoBase* createTimecode();
PbError readTimecode(PoInput& in, PoBase* obj);
PoInput& operator>>(PoInput& in, Timecode*& tc);
PoOutput& operator<<(PoOutput& out, Timecode*& tc);

// Over texts; every buffer written holds TimecodeTextSize bytes.
long TCstringFrames(const char* text, FrameCodeModes mode);
char* TCframesString(long frames, FrameCodeModes mode, char* buffer);
long TCstringGetLength(const char* start, const char* end, FrameCodeModes mode);
char* TCstringAddLength(char* text, long frames, FrameCodeModes mode);
char* TCstringAddTCstring(char* text1, FrameCodeModes mode1, const char* text2, FrameCodeModes mode2);
// Reads the two-digit fields at positions 0, 3, 6 and 9; fields beyond the text read as 0.
void TCstringTCuchar(const char* text, unsigned char* h, unsigned char* m, unsigned char* s,
                     unsigned char* f);

// Over four integers; rate -1 is drop-frame, any other value the frame rate.
long TCIntsToFrames(int h, int m, int s, int f, int rate);
void TCFramesToInts(long frames, int* h, int* m, int* s, int* f, int rate);
void TCIntsAddDuration(int* h, int* m, int* s, int* f, int rate, long frames);
char* TCIntsToString(int h, int m, int s, int f, FrameCodeModes mode, char* buffer);
void TCStringToInts(const char* text, int* h, int* m, int* s, int* f);

// One timecode bound to four numeric menu fields; a group of four such records, one per
// component, carries the same five pointers.
struct NumericTcStruct {
  NumericRecord head;
  NumericRecord* Hours;
  NumericRecord* Minutes;
  NumericRecord* Seconds;
  NumericRecord* Frames;
  FrameCodeModes* Fcm;
};

char* NumericTcStructToTCString(NumericTcStruct tc, char* buffer, FrameCodeModes* mode);
NumericTcStruct TCStringToNumericTcStruct(const char* text, FrameCodeModes mode, NumericTcStruct tc);
void NumericTcStructAddDuration(NumericTcStruct tc, long frames);
