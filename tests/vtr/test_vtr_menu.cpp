// The deck menu's rows: their order, kinds, attributes, bindings and lights; the readout's
// format and field mark; the auto test's frame comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu.h"
#include "vtr/vtr.h"
#include "vtr/vtr_menu.h"

namespace {

// The deck's frame rate as the program starts, before any test of this binary sets it
// (the record is constant-initialised, so this reads it ahead of every test).
const int32_t FramesPerSecondAtStart = FramesPerSecondNumeric.Value;

// Walks the menu table from its head to the MENU_END record and returns the first row whose name
// matches in full. The closing record is tested before its name is compared, so the table must
// keep that record or the walk runs past its end.
const MenuFunctionRecord* row(const std::string& name) {
  for (const MenuFunctionRecord* r = VtrMenuFunctions; r->Kind != MENU_END; ++r)
    if (name == r->Name) return r;
  // An unknown name gives null, so a caller has to check the result before it reads the row.
  return nullptr;
}

// Builds the full list of expected names and compares it with the table in one go, so a missing,
// extra, renamed or swapped row fails. A row added to the menu has to be added here at the same
// place.
TEST(VtrMenu, RowsStandInTheirOrder) {
  std::vector<std::string> want = {"VtrEngineering", "VtrDisplay", "VtrInputSelect", "VtrOutputSelect", "VtrEnd",
                                   "VtrName", "VtrPlay", "VtrReverse", "VtrStop", "VtrFastForward", "VtrRewind",
                                   "VtrJogForward", "VtrJogReverse", "VtrStandby", "VtrTapeEE", "VtrLocal",
                                   "VtrRecordInhibit", "VtrEOT", "VtrNoCassette", "VtrInsert", "VtrAssemble",
                                   "VtrVideo", "VtrDevice", "VtrPlayResult", "VtrPlayFront", "FramesPerSecond",
                                   "VtrInputEdit", "VtrOutputEdit"};
  // Appends the eight rows of a timecode group to the expected list. The empty suffix comes first
  // and yields the group's own row: "Cue" gives VtrCue, VtrCueEntry, VtrCueInc and so on to
  // VtrCueFrames. Since it appends, the order of the calls below is the expected order of the
  // menu.
  auto family = [&](const std::string& g) {
    for (const char* suffix : {"", "Entry", "Inc", "Dec", "Hours", "Minutes", "Seconds", "Frames"})
      want.push_back("Vtr" + g + suffix);
  };
  // A duration group has the four number rows alone, without the group's own row or the Entry, Inc
  // and Dec rows: "RecDur" starts at VtrRecDurHours.
  auto duration = [&](const std::string& g) {
    for (const char* suffix : {"Hours", "Minutes", "Seconds", "Frames"}) want.push_back("Vtr" + g + suffix);
  };
  family("Cue");
  for (const char* n : {"VtrRecStartOn", "VtrRecStopOn", "VtrDumpInProcessSelect", "VtrDumpOutProcessSelect",
                        "VtrRecStopAfterFrames"})
    want.push_back(n);
  family("RecIn");
  family("RecOut");
  duration("RecDur");
  for (const char* n : {"VtrPlayStartOn", "VtrPlayStopOn", "VtrPlayStopAfterFrames"}) want.push_back(n);
  family("PlayIn");
  family("PlayOut");
  duration("PlayDur");
  for (const char* n : {"VtrHours", "VtrMinutes", "VtrSeconds", "VtrFrames", "VtrRecordDelay", "VtrPlayDelay",
                        "VtrPreRoll", "VtrPostRoll", "VtrTimeCodeType", "VtrProtocol", "VtrAutoTest",
                        "VtrAutoTestCount", "VtrStart", "VtrStopOnExit", "VtrOutputRetry", "VtrAudioCapture",
                        "VtrAudioDump", "VtrAudioA1", "VtrAudioA2"})
    want.push_back(n);
  std::vector<std::string> got;
  for (const MenuFunctionRecord* r = VtrMenuFunctions; r->Kind != MENU_END; ++r) got.push_back(r->Name);
  EXPECT_EQ(got, want);
}

// Checks a selection of rows field by field; rows not listed here are covered by the order test
// alone.
TEST(VtrMenu, RowsBindTheirValuesWithTheirKindsAndAttributes) {
  struct Case {
    const char* name;
    uint32_t kind, attributes;
    const void* data;
    // For a MENU_MASK row this is the set of VtrStatus bits tied to it. Sets may overlap:
    // VtrJogForward is 0x4000 with 0x800, VtrJogReverse is 0x4000 with 0x1000, and VtrReverse also
    // holds 0x1000.
    int32_t value;
    bool action, display, pick;
  } cases[] = {
      {"VtrDisplay", MENU_BUTTON, 0x0, nullptr, 0, true, true, true},
      {"VtrName", MENU_INT, 0x211, &VtrNameSelection, 0, true, true, true},
      {"VtrPlay", MENU_MASK, 0x200a, &VtrStatus, 0x4, true, false, true},
      {"VtrReverse", MENU_MASK, 0x200a, &VtrStatus, 0x3000, true, false, true},
      {"VtrStop", MENU_MASK, 0x200a, &VtrStatus, 0x400, true, false, true},
      {"VtrJogForward", MENU_MASK, 0x200a, &VtrStatus, 0x4800, true, false, true},
      {"VtrJogReverse", MENU_MASK, 0x200a, &VtrStatus, 0x5000, true, false, true},
      {"VtrTapeEE", MENU_MASK, 0x220a, &VtrStatus, 0x200000, true, false, true},
      {"VtrRecordInhibit", MENU_MASK, 0x2002, &VtrStatus, 0x2000000, false, false, true},
      {"VtrEOT", MENU_MASK, 0x2002, &VtrStatus, 0x4000000, false, false, true},
      {"VtrVideo", MENU_MASK, 0x2002, &VtrStatus, 0x1000000, false, false, true},
      {"VtrDevice", MENU_TOGGLE, 0x0, &VtrDevice, 1, false, false, false},
      {"FramesPerSecond", MENU_INT, 0x226, &FramesPerSecondNumeric, 0, false, false, true},
      {"VtrCue", MENU_BUTTON, 0x229a, nullptr, 0, true, false, true},
      {"VtrCueEntry", MENU_BUTTON, 0x9a, nullptr, 0, true, false, true},
      {"VtrCueHours", MENU_INT, 0x226, &VtrCueHoursNumeric, 0, false, false, true},
      {"VtrRecInEntry", MENU_BUTTON, 0x209a, nullptr, 0, true, false, true},
      {"VtrRecOutFrames", MENU_TIMECODE, 0x226, &VtrRecOutFramesNumeric, 0, true, false, true},
      {"VtrPlayDurSeconds", MENU_TIMECODE, 0x226, &VtrPlayDurSecondsNumeric, 0, true, false, true},
      {"VtrDumpInProcessSelect", MENU_INT, 0x4213, &VtrDumpInProcess, 0, false, false, true},
      {"VtrRecStopAfterFrames", MENU_INT, 0x226, &VtrRecStopAfterNumeric, 0, true, false, true},
      {"VtrPlayStopAfterFrames", MENU_INT, 0x2226, &VtrPlayStopAfterNumeric, 0, true, false, true},
      {"VtrFrames", MENU_INT, 0x2200, &VtrFrames, 0, false, true, false},
      {"VtrPreRoll", MENU_INT, 0x2226, &VtrPreRollNumeric, 0, true, false, true},
      {"VtrProtocol", MENU_INT, 0x2213, &VtrProtocol, 0, true, false, true},
      {"VtrAutoTestCount", MENU_INT, 0x2226, &VtrAutoTestNumeric, 0, false, false, true},
      {"VtrAudioA2", MENU_TOGGLE, 0x220b, &VtrAudioA2, 1, false, false, true},
  };
  for (const Case& c : cases) {
    const MenuFunctionRecord* r = row(c.name);
    // Ends the test on a missing row, as the checks below read through the pointer.
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->Kind, c.kind) << c.name;
    EXPECT_EQ(r->Attributes, c.attributes) << c.name;
    // Compares addresses, so the row must be bound to that very variable; another one holding an
    // equal value fails.
    EXPECT_EQ(r->Data, c.data) << c.name;
    EXPECT_EQ(r->Value, c.value) << c.name;
    // For the three callbacks only their presence is compared, so a row wired to the wrong
    // function would still pass.
    EXPECT_EQ(bool(r->Action), c.action) << c.name;
    EXPECT_EQ(r->Display != nullptr, c.display) << c.name;
    EXPECT_EQ(r->Pick != nullptr, c.pick) << c.name;
  }
  EXPECT_EQ(VtrAutoTestNumeric.Value, 100);
  EXPECT_EQ(VtrAutoTestNumeric.Min, 1);
  EXPECT_EQ(VtrAutoTestNumeric.Max, 10000);
  EXPECT_EQ(FramesPerSecondAtStart, 30);
  // The limits are read live, unlike the start value above, so they hold only while no earlier
  // test in this binary changes them.
  EXPECT_EQ(FramesPerSecondNumeric.Min, 1);
  EXPECT_EQ(FramesPerSecondNumeric.Max, 100);
}

// A title is used as the format only if it has exactly one conversion, %d or %i, that takes a
// plain int. "%d %d" and "%*d" would read a second argument, "%s" would take the number for a
// pointer and "%ld" expects a long. Flags, width, precision and "%%" are accepted. The rest,
// including a title with no conversion, fall back to "%02d".
TEST(VtrMenu, TheReadoutTakesItsTitleAsFormatOnlyForOneIntegerConversion) {
  struct Case {
    const char* title;
    const char* format;
  } cases[] = {
      {"%02d", "%02d"},     {"%d", "%d"},         {"%3i fr", "%3i fr"}, {"%% %02d", "%% %02d"},
      {"%s%n", "%02d"},     {"%s", "%02d"},       {"%d %d", "%02d"},    {"Frames", "%02d"},
      {"%*d", "%02d"},      {"%ld", "%02d"},      {"%", "%02d"},        {"%-5.2d", "%-5.2d"},
  };
  for (const Case& c : cases) EXPECT_STREQ(VtrReadoutFormat(c.title), c.format) << c.title;
  EXPECT_STREQ(VtrReadoutFormat(nullptr), "%02d");
}

// Runs through the four combinations of field and device: the star needs both to be 1, and
// otherwise the mark is an empty string, not null.
TEST(VtrMenu, TheFieldMarkShowsForTheSecondFieldOfTheDeckOnly) {
  for (auto [field, device, mark] : std::vector<std::tuple<int32_t, int32_t, const char*>>{
           {1, 1, "*"}, {0, 1, ""}, {1, 0, ""}, {0, 0, ""}}) {
    VtrField = field;
    VtrDevice = device;
    EXPECT_STREQ(VtrFrameFieldMark(), mark) << field << " " << device;
  }
  // Both are globals, so they are left at field 0 and device 1 for the tests that run afterwards.
  VtrField = 0;
  VtrDevice = 1;
}

// The threshold is strict: against a level of 100, 105 and 95 still count as equal, while 106 and
// 94 differ. One byte over it at a sampled pixel is enough.
TEST(VtrMenu, AutoTestSamplesDifferBeyondFiveLevels) {
  constexpr int32_t Pixels = 720 * 576;
  std::vector<uint8_t> a(size_t(Pixels) * 3, 100), b = a;
  EXPECT_FALSE(VtrAutoTestDiffer(a.data(), b.data(), Pixels));
  // The 200th sample lies at pixel 200 x pixels / 204; a pixel between samples is not looked at.
  const size_t last = size_t(int64_t(200) * Pixels / 204) * 3;
  // With 414720 pixels the 200th sample is pixel 406588 and the first is pixel 2032. The cases
  // change the first, second and third byte of a sampled pixel, so each channel is covered. Offset
  // last + 3 is the pixel after the last sample and offset 0 is pixel 0: neither is sampled, so
  // even a drop from 100 to 0 goes unnoticed.
  for (auto [offset, level, differs] : std::vector<std::tuple<size_t, int, bool>>{
           {last + 2, 105, false}, {last + 2, 95, false}, {last + 2, 106, true}, {last, 94, true}, {last + 3, 0, false},
           {size_t(Pixels / 204) * 3 + 1, 106, true}, {0, 0, false}}) {
    // Starts again from the flat picture, so that exactly one byte differs in each case.
    b = a;
    b[offset] = uint8_t(level);
    EXPECT_EQ(VtrAutoTestDiffer(a.data(), b.data(), Pixels), differs) << offset << " " << level;
  }
}

}  // namespace
