/*
 * Checks conversion between frame counts, timecode text and hour/minute/second/frame integers in
 * the 24, 25, 30 and drop-frame modes. The first test walks a whole day per mode and takes each
 * label from count to text and back. The later ones use small tables for odd input, carries,
 * wrapping, mode choice, numeric fields bound by pointer and the streamed record. Results depend
 * on the video standard reached through BaseNeighbours, so tests install a Standard before making
 * timecodes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/neighbours.h"
#include "model/po_stream.h"
#include "model/timecode.h"
#include "platform/bytes/bigendian.h"

namespace {

// Points the shared VideoStandard at its own member and puts the old pointer back on destruction.
// It must therefore outlive every timecode call that relies on it, and overlapping instances must
// end in reverse order of creation.
struct Standard {
  int32_t value;
  // Member initialisers run before the constructor body, so this holds the previous pointer and
  // not the address of value.
  const int32_t* saved = BaseNeighbours.VideoStandard;
  explicit Standard(int32_t s) : value(s) { BaseNeighbours.VideoStandard = &value; }
  ~Standard() { BaseNeighbours.VideoStandard = saved; }
};

// The loop ends at the first difference or at the end of a, and the last comparison is true only
// if both texts ended together: "ab" against "abc" compares the terminator with 'c' and fails.
bool SameText(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

std::string text(const Timecode& t) {
  char b[TimecodeTextSize];
  return t.to_string(b);
}

// Walks one day label by label: every frame number of every second, skipping in drop-frame
// the frame numbers 0 and 1 at the start of each minute not divisible by ten. The n-th label
// met is the text of count n.
TEST(TimecodeDay, CountToTextToCountInEveryMode) {
  // The drop-frame day is 24 * 60 * 60 * 30 = 2592000 less two labels in each of the 1296 minutes
  // not divisible by ten, which gives 2589408. FCM_25 is paired with standard 0 and the others
  // with 1, because a mode foreign to the standard would be replaced.
  const struct { FrameCodeModes mode; int32_t standard; int rate; char sep; long day; } modes[] = {
      {FCM_24, 1, 24, ':', 86400L * 24}, {FCM_25, 0, 25, ':', 86400L * 25},
      {FCM_30, 1, 30, ':', 86400L * 30}, {FCM_30_DROP, 1, 30, ';', 2589408L}};
  for (const auto& md : modes) {
    Standard st(md.standard);
    Timecode t(0L, md.mode);
    ASSERT_EQ(t.get_fcm(), md.mode);
    long count = 0;
    char expected[32], got[TimecodeTextSize];
    for (int h = 0; h < 24; ++h)
      for (int m = 0; m < 60; ++m)
        for (int s = 0; s < 60; ++s)
          for (int f = 0; f < md.rate; ++f) {
            // Skipping leaves count alone, since labels are dropped and not frames: 00;00;59;29 is
            // count 1799 and the next label, 00;01;00;02, is 1800.
            if (md.mode == FCM_30_DROP && m % 10 != 0 && s == 0 && f < 2) continue;
            // Nine and a half million labels: built and compared by hand, which the
            // sanitisers do not intercept.
            const int fields[4] = {h, m, s, f};
            // Each field takes two digits and a separator, so fields start at 0, 3, 6 and 9, and
            // the terminator lands at index 11.
            for (int i = 0; i < 4; ++i) {
              expected[i * 3] = char('0' + fields[i] / 10);
              expected[i * 3 + 1] = char('0' + fields[i] % 10);
              expected[i * 3 + 2] = i < 3 ? md.sep : '\0';
            }
            t.set_frames(count);
            t.to_string(got);
            if (!SameText(got, expected)) {
              ASSERT_STREQ(got, expected) << "mode " << md.mode << " count " << count;
            }
            // A new object starts at zero for each label, so a correct count can only have come
            // from the text.
            Timecode back(0L, md.mode);
            back.from_string(got);
            const long ints = TCIntsToFrames(h, m, s, f, md.mode);
            if (back.get_frames() != count || back.get_fcm() != md.mode || ints != count) {
              ASSERT_EQ(back.get_frames(), count) << got;
              ASSERT_EQ(back.get_fcm(), md.mode);
              ASSERT_EQ(ints, count);
            }
            ++count;
          }
    EXPECT_EQ(count, md.day) << "mode " << md.mode;
    // One day on, the hours wrap.
    t.set_frames(md.day);
    EXPECT_EQ(text(t), std::string("00") + md.sep + "00" + md.sep + "00" + md.sep + "00");
  }
}

TEST(TimecodeExamples, IntegersAndDropFrame) {
  // With rate -1 the integers are counted as drop-frame by plain arithmetic: one minute is 1800 -
  // 2 = 1798, even though 0:1:0:0 is a dropped label. Ten minutes lose 9 * 2 frames and an hour 54
  // * 2.
  EXPECT_EQ(TCIntsToFrames(0, 1, 0, 0, -1), 1798);
  EXPECT_EQ(TCIntsToFrames(0, 10, 0, 0, -1), 17982);
  EXPECT_EQ(TCIntsToFrames(1, 0, 0, 0, -1), 107892);
  EXPECT_EQ(TCIntsToFrames(1, 0, 0, 0, 30), 108000);
  EXPECT_EQ(TCIntsToFrames(1, 0, 0, 0, 25), 90000);
  int h, m, s, f;
  TCFramesToInts(1800, &h, &m, &s, &f, -1);
  EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{0, 1, 0, 2}));
  // The four integers are updated in place: 25 * 61 frames are 61 seconds at rate 25, so 0:1:0:2
  // becomes 0:2:1:2.
  TCIntsAddDuration(&h, &m, &s, &f, 25, 25 * 61);
  EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{0, 2, 1, 2}));

  Standard st(1);
  const struct { long count; const char* text; } spelled[] = {
      {1798, "00;00;59;28"}, {1799, "00;00;59;29"}, {1800, "00;01;00;02"}, {17982, "00;10;00;00"}};
  for (const auto& c : spelled) EXPECT_EQ(text(Timecode(c.count, FCM_30_DROP)), c.text);

  // Fields fill from the right, so "1:2" at 24 is 24 + 2 = 26. The separators can change the mode:
  // colons turn drop-frame into FCM_30, and one semicolon turns FCM_30 into drop-frame. Hours wrap
  // by the day, so a billion hours leaves 16.
  const struct { const char* text; FrameCodeModes mode; long count; FrameCodeModes after; } read[] = {
      {"00;01;00;00", FCM_30_DROP, 1800, FCM_30_DROP},
      {"00;01;00;02", FCM_30_DROP, 1800, FCM_30_DROP},
      {"00;10;00;00", FCM_30_DROP, 17982, FCM_30_DROP},
      {"00:01:00:00", FCM_30_DROP, 1800, FCM_30},
      {"00:00:01;00", FCM_30, 30, FCM_30_DROP},
      {"1:2", FCM_24, 26, FCM_24},
      {"5", FCM_30, 5, FCM_30},
      {"", FCM_30, 0, FCM_30},
      {"-", FCM_30, 0, FCM_30},
      {"-00:00:01:00", FCM_30, -30, FCM_30},
      {":10", FCM_30, 10, FCM_30},
      {" 1: 2", FCM_30, 32, FCM_30},
      {"00:00:00:45", FCM_30, 45, FCM_30},       // frames carry into seconds
      {"00:00:75:00", FCM_30, 75 * 30, FCM_30},  // seconds carry into minutes
      {"99999999999999:0:0:0", FCM_30, 16 * 108000, FCM_30},  // held at a billion hours
      {"garbage", FCM_30, 0, FCM_30},
  };
  for (const auto& c : read) {
    Timecode t(0L, c.mode);
    t.from_string(c.text);
    EXPECT_EQ(t.get_frames(), c.count) << '"' << c.text << '"';
    EXPECT_EQ(t.get_fcm(), c.after) << '"' << c.text << '"';
  }
  // Text longer than the working copy is cut, never overrun.
  std::string longText = "00:00:01:00" + std::string(500, '9');
  Timecode t(0L, FCM_30);
  t.from_string(longText.c_str());
}

// Drop-frame text whose frames or seconds carry into a minute that drops its first two frames
// reads as that minute's frame 2, never as the frames before it.
TEST(TimecodeText, DropFrameCarriesLandPastTheDroppedFrames) {
  Standard st(1);
  // Frame 30 or 31 of second 59 would carry into the dropped frames 0 and 1 of minute one, so both
  // read as 1800, the same as frame 32. Minutes ten and sixty drop nothing, so their carries land
  // on frame 0.
  const struct { const char* text; long count; } cases[] = {
      {"00;00;59;29", 1799},  {"00;00;59;30", 1800},  {"00;00;59;31", 1800},   {"00;00;59;32", 1800},
      {"00;00;60;00", 1800},  {"00;09;59;30", 17982}, {"00;59;59;30", 107892},
  };
  for (const auto& c : cases) EXPECT_EQ(TCstringFrames(c.text, FCM_30_DROP), c.count) << '"' << c.text << '"';
}

TEST(TimecodeExamples, PalModesWrapAndValidation) {
  {
    Standard st(0);
    EXPECT_EQ(Timecode("1:2", FCM_25).get_frames(), 27);
    Timecode neg(-25L, FCM_25);
    EXPECT_EQ(text(neg), "-00:00:01:00");
    EXPECT_EQ(neg.get_frames(), -25);
    Timecode w(-1L, FCM_25);
    w.wrap_frames();
    EXPECT_EQ(w.get_frames(), 2159999);
    // A day here is 24 * 3600 * 25 = 2160000 frames.
    Timecode far(-3L * 2160000, FCM_25);
    far.wrap_frames();
    EXPECT_LT(far.get_frames(), 0) << "a count below minus one day stays negative";
    EXPECT_EQ(text(Timecode(25L * 3600 * 25, FCM_25)), "01:00:00:00");
    EXPECT_EQ(Timecode("25:00:00:00", FCM_25).get_frames(), 90000);
    EXPECT_EQ(ValidateFCM(FCM_24), FCM_24);
    EXPECT_EQ(ValidateFCM(FCM_30), FCM_25);
    EXPECT_EQ(ValidateFCM(FCM_30_DROP), FCM_25);
    EXPECT_EQ(GetDefaultFCM(), FCM_25);
    // The end label is not counted: one second apart is 25 frames, not 26.
    EXPECT_EQ(TCstringGetLength("00:00:01:00", "00:00:02:00", FCM_25), 25);
  }
  Standard st(1);
  EXPECT_EQ(ValidateFCM(FCM_24), FCM_24);
  EXPECT_EQ(ValidateFCM(FCM_DEFAULT), FCM_30);
  EXPECT_EQ(ValidateFCM(FCM_25), FCM_30);
  // The same call as under standard 0 now gives 30, because FCM_25 is not valid here and the texts
  // are measured as FCM_30.
  EXPECT_EQ(TCstringGetLength("00:00:01:00", "00:00:02:00", FCM_25), 30);
  Timecode d(-1L, FCM_30_DROP);
  d.wrap_frames();
  EXPECT_EQ(d.get_frames(), 2589407);
  // Counts are added and subtracted as they stand, without converting between rates, and the
  // difference a - b has the mode of a.
  Timecode a(100L, FCM_30), b(40L, FCM_24);
  EXPECT_EQ((a + b).get_frames(), 140);
  EXPECT_EQ((a - b).get_fcm(), FCM_30);
  EXPECT_EQ((b - a).get_frames(), -60);
  Timecode c;
  c = b;
  EXPECT_EQ(c.get_fcm(), FCM_24);
  // Assignment copies the mode but leaves each object its own who().
  EXPECT_NE(c.who(), b.who());
}

TEST(TimecodeText, HelperFunctions) {
  Standard st(1);
  char b[TimecodeTextSize];
  EXPECT_STREQ(TCframesString(1800, FCM_30_DROP, b), "00;01;00;02");
  EXPECT_EQ(TCstringFrames("00:01:00:00", FCM_30), 1800);
  strcpy(b, "00:00:59:29");
  EXPECT_STREQ(TCstringAddLength(b, 1, FCM_30), "00:01:00:00");
  // The semicolons outrank the FCM_30 argument, so the step from 1799 to 1800 skips the two
  // dropped labels.
  strcpy(b, "00;00;59;29");
  EXPECT_STREQ(TCstringAddLength(b, 1, FCM_30), "00;01;00;02") << "the text's own mode";
  strcpy(b, "00:00:10:00");
  EXPECT_STREQ(TCstringAddTCstring(b, FCM_30, "00:00:00:15", FCM_24), "00:00:10:15");
  EXPECT_STREQ(TCIntsToString(0, 0, 0, 75, FCM_30, b), "00:00:02:15");
  // Text output moves a dropped label on to frame 2, where TCIntsToFrames with rate -1 gives 1798
  // for the same integers.
  EXPECT_STREQ(TCIntsToString(0, 1, 0, 0, FCM_30_DROP, b), "00;01;00;02");
  EXPECT_EQ(TCIntsToString(1, 2, 3, 4, FCM_30, nullptr), nullptr);
  int h = -1, m = -1, s = -1, f = -1;
  TCStringToInts("01:02:03:04", &h, &m, &s, &f);
  EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{1, 2, 3, 4}));
  // A lone number goes to the hours here, while from_string takes it as frames. The other three
  // still hold 2, 3 and 4 from the previous call, so the zeros must have been written.
  TCStringToInts("7", &h, &m, &s, &f);  // short text: nothing read past its end
  EXPECT_EQ((std::vector<int>{h, m, s, f}), (std::vector<int>{7, 0, 0, 0}));
  unsigned char uh, um, us, uf;
  TCstringTCuchar("10:20:30:40", &uh, &um, &us, &uf);
  EXPECT_EQ((std::vector<int>{uh, um, us, uf}), (std::vector<int>{10, 20, 30, 40}));
  TCstringTCuchar("1", &uh, &um, &us, &uf);
  EXPECT_EQ((std::vector<int>{uh, um, us, uf}), (std::vector<int>{1, 0, 0, 0}));
}

TEST(TimecodeNumeric, BoundFields) {
  Standard st(0);
  NumericRecord hours{}, minutes{}, seconds{}, frames{};
  FrameCodeModes mode = FCM_25;
  // The struct holds pointers to these locals, so changes made through tc show up in hours,
  // minutes, seconds and frames, even when the returned struct is ignored.
  NumericTcStruct tc{{}, &hours, &minutes, &seconds, &frames, &mode};
  tc = TCStringToNumericTcStruct("01:02:03:04", FCM_25, tc);
  EXPECT_EQ(hours.Value, 1);
  EXPECT_EQ(frames.Value, 4);
  char b[TimecodeTextSize];
  FrameCodeModes out = FCM_DEFAULT;
  EXPECT_STREQ(NumericTcStructToTCString(tc, b, &out), "01:02:03:04");
  EXPECT_EQ(out, FCM_25);
  // 4 + 21 frames make exactly one second at 25, so seconds go from 3 to 4 and frames to 0.
  NumericTcStructAddDuration(tc, 21);
  EXPECT_EQ(seconds.Value, 4);
  EXPECT_EQ(frames.Value, 0);
  TCStringToNumericTcStruct("00:00:00:02", FCM_25, tc);
  // 2 - 3 falls one frame before midnight and wraps to the last label of the day.
  NumericTcStructAddDuration(tc, -3);
  EXPECT_EQ((std::vector<int>{hours.Value, minutes.Value, seconds.Value, frames.Value}),
            (std::vector<int>{23, 59, 59, 24}));
}

TEST(TimecodeStream, RecordRoundTrip) {
  Standard st(1);
  auto* t = new Timecode(12345L, FCM_30_DROP);
  t->ref();
  PoDeviceMemory dev(64, 64);
  {
    // The inner scope ends the output stream before the device's size and bytes are examined.
    PoOutput out(dev);
    Timecode* p = t;
    out << p;
  }
  // The record takes 52 bytes. Its last eight, from offset 44, are two big-endian words: the
  // count, then -1 for this drop-frame timecode.
  ASSERT_EQ(dev.size(), 8u + 8 + 28 + 8);
  EXPECT_EQ(dev.data()[8], 0x80);
  EXPECT_EQ(poClassOf(be::get32(dev.data() + 8)), ClassIdTimecode);
  EXPECT_EQ(int32_t(be::get32(dev.data() + 44)), 12345);
  EXPECT_EQ(int32_t(be::get32(dev.data() + 48)), -1);
  // Building the string from a pointer range keeps the zero bytes, at which a C string would end.
  std::istringstream is(std::string(dev.data(), dev.data() + dev.size()));
  Timecode* back = nullptr;
  {
    PoInput in(is);
    in >> back;
  }
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->get_frames(), 12345);
  EXPECT_EQ(back->get_fcm(), FCM_30_DROP);
  // Unlike assignment, reading back from the stream restores who().
  EXPECT_EQ(back->who(), t->who());
  back->unref();
  t->unref();
}

}  // namespace
