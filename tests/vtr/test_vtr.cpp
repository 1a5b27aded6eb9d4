// The deck table: the "Vtr" lines and their echo, driver selection, the calling contract of
// the slots and the recovery after a failed deck command.
#include "vtr/vtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "imgproc/mp.h"
#include "model/clip_desktop.h"
#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/neighbours.h"
#include "vtr/sony.h"
#include "vtr/vtr_capture.h"
#include "vtr/vtr_timecode.h"
#include "vtr/vtrvlan.h"

namespace {

// Runs f and gives the number of the error it raised, or 0 when f came back normally. An unwind
// whose own number is 0 falls back to ERROR_Number, so that the raised error does not read as a
// success.
template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

// A driver record whose slots count their calls and give a chosen result.
struct Counting {
  // calls and result are static because the slots are captureless lambdas with nowhere else to
  // keep state. They outlive a test, so SetUp empties the one and zeroes the other.
  static inline std::vector<std::string> calls;
  static inline int32_t result = 0;
  // The shared body of the simple slots: it logs the name and answers with result. Setting result
  // to 199 therefore makes Open, Stop, Pause and their like fail with 199 until a test sets it
  // back.
  static int32_t op(const char* name) {
    calls.push_back(name);
    return result;
  }
  static VtrFunctionStruct record() {
    // Slots that are not assigned below, Play among them, stay null. The calling contract test
    // relies on this to show that a null slot is skipped.
    VtrFunctionStruct d = {};
    d.fd = -1;
    d.locationPid = -1;
    d.Open = [](VtrFunctionStruct*) { return op("Open"); };
    d.Close = [](VtrFunctionStruct*) { return op("Close"); };
    d.Stop = [](VtrFunctionStruct*) { return op("Stop"); };
    d.Pause = [](VtrFunctionStruct*) { return op("Pause"); };
    d.Standby = [](VtrFunctionStruct*, int32_t on) { return op(on ? "Standby 1" : "Standby 0"); };
    d.StatusRequest = [](VtrFunctionStruct*, int32_t* status) {
      *status = 0;
      return op("StatusRequest");
    };
    // The entry carries the action and the processor, as in "LocationProcess 0 on 0". The answer
    // is fixed at 0, so a failure chosen through result does not show up in this slot.
    d.LocationProcess = [](VtrFunctionStruct* self, int32_t action) {
      calls.push_back("LocationProcess " + std::to_string(action) + " on " + std::to_string(self->processor));
      return int32_t(0);
    };
    return d;
  }
};

class VtrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VtrTableClear();
    VtrStatus = 0;
    VtrOutputRetryNumeric.Value = 10;
    VtrEditInProgress = 0;
    VtrDevice = 1;
    VideoInputFormat = VideoOutputFormat = 6;
    VideoInSync = VideoOutSync = 2;
    VtrTimeCodeType = 2;
    VideoStandard = 0;
    // Static because BaseNeighbours keeps the address, which must still be valid after SetUp has
    // returned.
    static const int32_t pal = 0;
    BaseNeighbours.VideoStandard = &pal;
    VtrNeighbours = VtrNeighbourHooks{};
    ArenaSetDirectory(std::string(ZELKO_TEST_TMP) + "/run");
    Counting::calls.clear();
    Counting::result = 0;
    // A fresh copy for the test, since a test may replace slots in it.
    counting = Counting::record();
    // A deck's selection settles at once: the record answers as soon as it is called.
    VtrNap = [](long) { return sginap(0); };
    stopOnExit = VtrStopOnExit;
  }
  // Leaving a deck takes it out of standby again, as start-up has it, for the other suites.
  void TearDown() override {
    VtrTableClear();
    VtrNap = sginap;
    VtrStopOnExit = stopOnExit;
  }

  // One defined deck whose driver is the counting record, current.
  void useCounting() {
    // The deck is written straight into the table, without VtrConfig or VtrInit, so there is no
    // echo and no no-deck record behind it. The driver is a pointer to the fixture's member: a
    // slot replaced in counting after this call takes effect on the deck.
    Vtr[0] = VtrStruct{};
    Vtr[0].defined = 1;
    Vtr[0].protocol = VtrProtocolNone;
    Vtr[0].driver = &counting;
    Vtr[0].videoInputPort = -1;
    VtrTotal = 1;
    VtrCurrent = 0;
  }
  VtrFunctionStruct counting;
  int32_t stopOnExit = 1;
};

TEST_F(VtrTest, TheConfigurationEchoesEachDeck) {
  testing::internal::CaptureStdout();
  // The fields are, in order: protocol, name, input format, input sync, output format, output
  // sync, port, timecode, record delay, play delay, pre-roll, post-roll, V-LAN node and Galileo
  // input port. Empty ones take the defaults seen in the echo, such as COMPOSITE, HOUSE, LTC, 150
  // and 30.
  EXPECT_EQ(VtrConfig("Vtr SONY,Sony A,COMPOSITE,HOUSE,SVIDEO,FREE,/dev/ttyd2,LTC,2,3,,,,"), 1);
  // The lower-case protocol is matched and echoed as BTS. The 7 in the last field is not kept for
  // this deck: both the echo and the record show -1, whereas the V-LAN line below keeps its 5 and
  // 2.
  EXPECT_EQ(VtrConfig("Vtr bts,Bts B,,,,,/dev/ttyd3,,,,100,40,,7"), 1);
  EXPECT_EQ(VtrConfig("Vtr VLAN,V-LAN C,,,,,/dev/ttyd4,VITC,,,,,5,2"), 1);
  // A NONE deck has a shorter echo, without port, timecode, delays and rolls. The empty protocol
  // on the next line gets the full form, with a blank where the protocol stands.
  EXPECT_EQ(VtrConfig("Vtr NONE,Nothing,RGB,YC,BETACAM,GREEN,,,,,,,,"), 1);
  EXPECT_EQ(VtrConfig("Vtr ,Empty,,,,,,,,,,,,"), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "VTR        : \"Sony A\"\n"
            "           : Protocol SONY on port /dev/ttyd2\n"
            "           : InFormat  COMPOSITE InSync  HOUSE\n"
            "           : OutFormat SVIDEO OutSync FREE\n"
            "           : Timecode LTC\n"
            "           : Record delay 2 Play delay 3 PreRoll 150 PostRoll 30\n"
            "VTR        : \"Bts B\"\n"
            "           : Protocol BTS on port /dev/ttyd3\n"
            "           : InFormat  COMPOSITE InSync  HOUSE\n"
            "           : OutFormat SVIDEO OutSync FREE\n"
            "           : Timecode LTC\n"
            "           : Record delay 0 Play delay 0 PreRoll 100 PostRoll 40\n"
            "           : Galileo Video Input Port -1\n"
            "VTR        : \"V-LAN C\"\n"
            "           : Protocol VLAN on port /dev/ttyd4\n"
            "           : InFormat  COMPOSITE InSync  HOUSE\n"
            "           : OutFormat SVIDEO OutSync FREE\n"
            "           : Timecode VITC\n"
            "           : Record delay 0 Play delay 0 PreRoll 150 PostRoll 30\n"
            "           : VLAN node number 5\n"
            "           : Galileo Video Input Port 2\n"
            "VTR        : \"Nothing\"\n"
            "           : Protocol NONE\n"
            "           : InFormat  RGB InSync  YC\n"
            "           : OutFormat  BETACAM OutSync  GREEN\n"
            "VTR        : \"Empty\"\n"
            "           : Protocol  on port \n"
            "           : InFormat  COMPOSITE InSync  HOUSE\n"
            "           : OutFormat SVIDEO OutSync FREE\n"
            "           : Timecode LTC\n"
            "           : Record delay 0 Play delay 0 PreRoll 150 PostRoll 30\n");
  EXPECT_EQ(VtrTotal, 5);
  // The first deck's settings are the current ones.
  EXPECT_EQ(VtrProtocol, VtrProtocolSony);
  // SetUp had put 6 here and 2 in VtrTimeCodeType, so the 0 and the 1 can only have come from the
  // deck line.
  EXPECT_EQ(VideoInputFormat, 0);
  EXPECT_EQ(VtrTimeCodeType, 1);
  EXPECT_EQ(VtrRecordDelayNumeric.Value, 2);
  EXPECT_EQ(Vtr[1].vlanNode, -1);
  EXPECT_EQ(Vtr[1].videoInputPort, -1);
  EXPECT_EQ(Vtr[2].vlanNode, 5);
  EXPECT_EQ(Vtr[2].videoInputPort, 2);

  // The V-LAN deck gets its driver record and a cleared handle with the deck's rolls; no
  // port is opened before the deck is selected.
  EXPECT_EQ(ErrorOf([] { VtrInit(); }), 0);
  EXPECT_NE(Vtr[0].driver, nullptr);
  EXPECT_EQ(Vtr[1].driver->ResetInOut, nullptr) << "BTS has no in and out reset";
  EXPECT_NE(Vtr[0].driver->ResetInOut, nullptr);
  // The BTS deck shares its UnInit with the Sony functions; the null ResetInOut checked above is
  // what sets its record apart from deck 0's.
  EXPECT_EQ(Vtr[1].driver->UnInit, SonyFunctions.UnInit);
  ASSERT_NE(Vtr[2].driver, nullptr);
  EXPECT_EQ(Vtr[2].driver->UnInit, VtrVlanFunctions.UnInit);
  EXPECT_EQ(Vtr[2].driver->SrcNodeSelect, VtrVlanFunctions.SrcNodeSelect);
  EXPECT_EQ(Vtr[2].driver->vlanNode, 5);
  EXPECT_STREQ(Vtr[2].driver->port, "/dev/ttyd4");
  // Taken before UnInit, because the handle is freed separately afterwards and should not be
  // looked up through a driver record that has already been given up.
  auto* handle = static_cast<VlanStruct*>(Vtr[2].driver->vlan);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->preroll, 150);
  EXPECT_EQ(handle->postroll, 30);
  EXPECT_EQ(handle->lock_cell, nullptr);
  Vtr[2].driver->UnInit(Vtr[2].driver);
  VtrVlanHandleFree(handle);
  // The drivers were released by hand, so the table must not keep pointers to them when TearDown
  // clears it.
  Vtr[2].driver = nullptr;
  Vtr[0].driver->UnInit(Vtr[0].driver);
  Vtr[1].driver->UnInit(Vtr[1].driver);
  Vtr[0].driver = Vtr[1].driver = nullptr;
}

TEST_F(VtrTest, InitAppendsTheNoDeckRecordAndTurnsAnEmptyProtocolIntoOne) {
  testing::internal::CaptureStdout();
  VtrConfig("Vtr NONE,Nothing,,,,,,,,,,,,");
  VtrConfig("Vtr ,Empty,,,,,,,,,,,,");
  VtrConfig("Vtr AMPEX,Old,,,,,/dev/ttyd1,,,,,,,");
  testing::internal::GetCapturedStdout();
  // Three lines fill decks 0 to 2, so the record that VtrInit appends lands at index 3 and the
  // total becomes 4.
  VtrInit();
  EXPECT_EQ(VtrTotal, 4);
  EXPECT_EQ(VtrNoneIndex, 3);
  // Index 1 is the deck with the empty protocol, index 3 the appended record; the two end up
  // alike, and the name "Empty" is replaced. Deck 0, which says NONE outright, keeps its name, as
  // the VtrGetName check below shows.
  for (int i : {1, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Vtr[i].protocol, VtrProtocolNone);
    EXPECT_STREQ(Vtr[i].name, "No VTR selected");
    EXPECT_STREQ(Vtr[i].port, "No VTR selected");
    EXPECT_EQ(Vtr[i].driver, &VtrNullFunctions);
  }
  // AMPEX is a protocol the table accepts but it gets the null functions, so such a deck keeps its
  // own name and port and still drives nothing.
  EXPECT_EQ(Vtr[2].driver, &VtrNullFunctions);
  // These limits are in force once VtrInit has run. They can be narrower than those used on the
  // deck line: a post-roll of 300 is accepted there, while the field's maximum is 250 here.
  EXPECT_EQ(VtrPreRollNumeric.Min, 25);
  EXPECT_EQ(VtrPostRollNumeric.Max, 250);
  EXPECT_FLOAT_EQ(ClockTicksPerFrame, 40000.0f);
  EXPECT_STREQ(VtrGetName(), "Nothing");
  VtrCurrent = VtrNoneIndex;
  // The no-deck record does have a name, "No VTR selected", but VtrGetName gives null for it, so
  // callers have to expect a null pointer.
  EXPECT_EQ(VtrGetName(), nullptr);
}

TEST_F(VtrTest, DelaysRollsAndNumbersBeyondTheIntegersAreHeldToThem) {
  testing::internal::CaptureStdout();
  // The delays and rolls stop at their fields' limits. The last two fields have no such limits and
  // stop at the ends of int32_t instead: 3e9 is above 2147483647 and becomes INT32_MAX, -3e9
  // becomes INT32_MIN.
  EXPECT_EQ(VtrConfig("Vtr VLAN,Far,,,,,/dev/ttyd5,,1e12,-1e12,1e30,-1e30,3e9,-3e9"), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Vtr[0].recordDelay, 60);
  EXPECT_EQ(Vtr[0].playDelay, -60);
  EXPECT_EQ(Vtr[0].preRoll, 300);
  EXPECT_EQ(Vtr[0].postRoll, 25);
  EXPECT_EQ(Vtr[0].vlanNode, INT32_MAX);
  EXPECT_EQ(Vtr[0].videoInputPort, INT32_MIN);
}

// Delays and rolls are held to their fields' limits when the line is read, so that the deck's
// roll arithmetic on them (a delay + 1, a negated pre-roll) stays in range; the rolls to what
// either video standard allows, since the line comes before the standard's limits are set.
// Values within the limits read as before.
TEST_F(VtrTest, DelaysAndRollsOfALineAreHeldToTheirFields) {
  // Fields are evaluated as expressions, so 1/0 and 0-1/0 serve as the two infinities and end at
  // the upper and lower limit. Fractions are cut towards zero, 59.9 to 59 and -59.9 to -59. An
  // empty field takes its default, while a value that is not a number gives 0 for a delay and the
  // lower limit 25 for a roll.
  const struct {
    const char* values;  // record delay, play delay, pre-roll, post-roll
    int32_t recordDelay, playDelay, preRoll, postRoll;
  } cases[] = {
      {"3e9,-3e9,3e9,-3e9", 60, -60, 300, 25},
      {"-3e9,3e9,-3e9,3e9", -60, 60, 25, 300},
      {"1/0,0-1/0,1/0,0-1/0", 60, -60, 300, 25},
      {"61,-61,301,24", 60, -60, 300, 25},
      {"60,-60,300,25", 60, -60, 300, 25},
      {"59.9,-59.9,25.5,29.9", 59, -59, 25, 29},
      {",,,", 0, 0, 150, 30},
      {"9e38*9e38*0,9e38*9e38*0,9e38*9e38*0,9e38*9e38*0", 0, 0, 25, 25},  // not a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    // With the table emptied, the next line becomes deck 0 and the current deck again, which the
    // mirror checks at the end of the loop need.
    VtrTableClear();
    testing::internal::CaptureStdout();
    // The four values land in fields nine to twelve; the two closing commas leave the V-LAN node
    // and the input port empty.
    const std::string line = std::string("Vtr SONY,Deck,,,,,/dev/ttyd2,,") + c.values + ",,";
    EXPECT_EQ(VtrConfig(line.c_str()), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Vtr[0].recordDelay, c.recordDelay);
    EXPECT_EQ(Vtr[0].playDelay, c.playDelay);
    EXPECT_EQ(Vtr[0].preRoll, c.preRoll);
    EXPECT_EQ(Vtr[0].postRoll, c.postRoll);
    // The current deck's menu fields mirror them.
    EXPECT_EQ(VtrRecordDelayNumeric.Value, c.recordDelay);
    EXPECT_EQ(VtrPlayDelayNumeric.Value, c.playDelay);
    EXPECT_EQ(VtrPreRollNumeric.Value, c.preRoll);
    EXPECT_EQ(VtrPostRollNumeric.Value, c.postRoll);
  }
}

TEST_F(VtrTest, WithoutDecksTheNoDeckRecordIsCurrentAndDoesNothing) {
  // With an empty table the appended record is the single entry and becomes current, so
  // VtrCallSlot has a driver to look at even on a machine without decks.
  VtrInit();
  EXPECT_EQ(VtrTotal, 1);
  EXPECT_EQ(VtrGetName(), nullptr);
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Stop, VtrCallReady | VtrCallRetried | VtrCallReport), 0);
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Play, VtrCallReady, 1.0f), 0);
}

TEST_F(VtrTest, ConfigurationErrorsAreFatal) {
  struct Case {
    const char* line;
    int32_t error;
  };
  // Every line spoils one field and leaves the others good or empty, so the number tells which
  // check fired: 192 protocol, 193 timecode, 194 input format, 195 input sync, 196 output format,
  // 197 output sync.
  const Case cases[] = {
      {"Vtr SONYX,A,,,,,,,,,,,,", 192}, {"Vtr SONY,A,,,,,,DF,,,,,,", 193}, {"Vtr SONY,A,CGA,,,,,,,,,,,", 194},
      {"Vtr SONY,A,,NONE,,,,,,,,,,", 195}, {"Vtr SONY,A,,,VGA,,,,,,,,,", 196}, {"Vtr SONY,A,,,,GEN,,,,,,,,", 197},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ErrorOf([&] { VtrConfig(c.line); }), c.error);
    testing::internal::GetCapturedStdout();
  }
  VtrTableClear();
  testing::internal::CaptureStdout();
  // Nine decks are taken and the tenth raises 191. The total stays at 9, so the refused line
  // leaves no half-made entry counted.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ErrorOf([&] { VtrConfig("Vtr NONE,deck,,,,,,,,,,,,"); }), 0);
  int32_t tenth = ErrorOf([&] { VtrConfig("Vtr NONE,tenth,,,,,,,,,,,,"); });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(tenth, 191);
  EXPECT_EQ(VtrTotal, 9);
}

TEST_F(VtrTest, ALongDeckNameIsCutToTheBuffer) {
  std::string name(300, 'n');
  std::string line = "Vtr NONE," + name + ",,,,,,,,,,,,";
  testing::internal::CaptureStdout();
  VtrConfig(line.c_str());
  testing::internal::GetCapturedStdout();
  // The last byte of the buffer is kept for the terminator, hence one less than VtrNameSize.
  EXPECT_EQ(std::strlen(Vtr[0].name), size_t(VtrNameSize - 1));
}

TEST_F(VtrTest, TheCallingContract) {
  useCounting();
  // A null slot is skipped without a call.
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Play, VtrCallReady | VtrCallRetried | VtrCallReport, 1.0f), 0);
  // The ready check refuses before any call.
  VtrStatus = VTR_LOCAL | VTR_NO_CASSETTE;
  // Both bits are set and 217 comes back, so local control is tested before the missing cassette.
  // The refusal is returned, not raised, even though VtrCallReport is given.
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Stop, VtrCallReady | VtrCallRetried | VtrCallReport), 217);
  VtrStatus = VTR_NO_CASSETTE;
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Stop, VtrCallReady | VtrCallRetried | VtrCallReport), 218);
  EXPECT_TRUE(Counting::calls.empty());
  EXPECT_EQ(VtrCheckReady(), 218);
  VtrStatus = 0;

  // Retries: a failing slot is called VtrOutputRetryNumeric times, at least once, then the
  // driver's error is reported.
  Counting::result = 199;
  struct Case {
    int32_t retries;
    size_t calls;
  };
  // A retry count of 0 still makes one call; without that floor a command would be dropped
  // silently when the setting is 0.
  for (Case c : {Case{1, 1}, Case{3, 3}, Case{0, 1}}) {
    SCOPED_TRACE(c.retries);
    Counting::calls.clear();
    VtrOutputRetryNumeric.Value = c.retries;
    EXPECT_EQ(ErrorOf([] { VtrCallSlot(&VtrFunctionStruct::Stop, VtrCallRetried | VtrCallReport); }), 199);
    EXPECT_EQ(Counting::calls.size(), c.calls);
  }
  // Not reported: the result comes back; not retried: one call.
  Counting::calls.clear();
  VtrOutputRetryNumeric.Value = 10;
  // The retry setting of 10 has no effect without VtrCallRetried, and without VtrCallReport the
  // caller has to look at the returned 199 itself.
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Stop, 0), 199);
  EXPECT_EQ(Counting::calls.size(), 1u);
  // A success on a later try ends the retries.
  Counting::calls.clear();
  // Static so that the captureless lambda below can reach it.
  static int failures;
  failures = 2;
  // The count starts at 2: the first call sees 2 and fails, the second sees 1 and fails, the third
  // sees 0 and succeeds, leaving -1. A further call after the success would leave -2, so the check
  // on failures also proves that the retries stopped.
  counting.Stop = [](VtrFunctionStruct*) { return int32_t(failures-- > 0 ? 200 : 0); };
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Stop, VtrCallRetried | VtrCallReport), 0);
  EXPECT_EQ(failures, -1);
  // An undefined deck is not called.
  Vtr[0].defined = 0;
  Counting::result = 0;
  Counting::calls.clear();
  EXPECT_EQ(VtrCallSlot(&VtrFunctionStruct::Pause, 0), 0);
  EXPECT_TRUE(Counting::calls.empty());
}

TEST_F(VtrTest, StartAndEndOfDeckWork) {
  useCounting();
  // The location process is logged with the processor it is given, and this setting is what makes
  // the entries read "on 0".
  MpDiskReadProcessor = 0;
  VtrStart();
  EXPECT_EQ(Counting::calls,
            (std::vector<std::string>{"Open", "LocationProcess 0 on 0", "StatusRequest", "Pause"}));
  Counting::calls.clear();
  // With this setting VtrEnd also takes the deck out of standby, between ending the location
  // process and closing the port. With 0 that step is left out, as the deck change test shows.
  VtrStopOnExit = 1;
  VtrEnd();
  EXPECT_EQ(Counting::calls, (std::vector<std::string>{"LocationProcess 2 on 0", "Standby 0", "Close"}));
  EXPECT_EQ(InputClipSprocExit.load(), 1);
}

TEST_F(VtrTest, AfterSelectionCommandsAreRefusedUntilAStatusIsRead) {
  useCounting();
  // Without this slot no status can arrive, so what VtrStart itself puts in VtrStatus stays
  // visible. SetUp had cleared it, and the local bit makes the ready check answer 217.
  counting.StatusRequest = nullptr;
  VtrStart();
  EXPECT_EQ(VtrStatus, VTR_LOCAL);
  EXPECT_EQ(VtrCheckReady(), 217);
  VtrEnd();
}

// VtrError after a capture: the destination clip keeps the frames handed to the writer and
// drops the references of the rest; a capture that kept nothing deletes the clip.
TEST_F(VtrTest, ErrorCutsTheDestinationClip) {
  // Static so that the captureless hook below can add to it.
  static std::vector<int32_t> released;
  ModelNeighbours = ModelNeighbourHooks{};
  ModelNeighbours.decFrameRef = [](int32_t f) { released.push_back(f); };
  ReelInit();
  useCounting();
  struct Case {
    int32_t progress;
    int32_t inputFrames;
    int32_t framesLeft;  // -1: the clip is gone
    std::vector<int32_t> released;
    std::vector<std::string> calls;
  };
  // Frame i of the ten carries number 100 + i. With 4 frames handed over, 104 to 109 are released
  // and 4 stay; with 0 all ten are released and the clip goes. The deck is paused for progress 1
  // and 4 but not for 3 and 5, and the location process is started again in all four.
  const Case cases[] = {
      {3, 4, 4, {104, 105, 106, 107, 108, 109}, {"LocationProcess 0 on 0"}},
      {1, 9, 9, {109}, {"Pause", "LocationProcess 0 on 0"}},
      {5, 10, 10, {}, {"LocationProcess 0 on 0"}},
      {4, 0, -1, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, {"Pause", "LocationProcess 0 on 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    // A fresh reel for each round puts the new clip at index 0, which is what DestinationClip
    // names below.
    ReelInit();
    ClipRecord* clip = ReelDoAllocateClip(3, 10, -1);
    ASSERT_NE(clip, nullptr);
    for (int i = 0; i < 10; ++i) clip->Frame[i].No = 100 + i;
    VtrCaptureRecord = clip;  // the capture's own clip
    DestinationReel = 3;
    DestinationClip = 0;
    released.clear();
    Counting::calls.clear();
    InputFrames = c.inputFrames;
    // No capture process runs in this test, so its done flag is set by hand.
    InputClipSprocDone = 1;
    VtrEditInProgress = c.progress;
    VtrEditActive = 1;
    VtrError();
    EXPECT_EQ(VtrEditInProgress, 0);
    EXPECT_EQ(VtrEditActive, 0);
    EXPECT_EQ(InputClipSprocExit.load(), 1);
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(Counting::calls, c.calls);
    if (c.framesLeft < 0) {
      EXPECT_EQ(ReelClipCount(3), 0);
    } else {
      ASSERT_EQ(ReelClipCount(3), 1);
      EXPECT_EQ(ReelClipAt(3, 0)->Frames, c.framesLeft);
      // Deleted after the check on released, so that frames given up by this clean-up are not
      // counted as the work of VtrError.
      ClipDoDelete(3, 0);
    }
  }
  // A pen-started capture that kept frames amends the record range afterwards.
  {
    ReelInit();
    ClipRecord* clip = ReelDoAllocateClip(3, 10, -1);
    ASSERT_NE(clip, nullptr);
    for (int i = 0; i < 10; ++i) clip->Frame[i].No = 100 + i;
    VtrCaptureRecord = clip;  // the capture's own clip
    VtrRecStopOn = 0;
    // The in point is at hour 1 and the out point at hour 0. After six kept frames the out hour
    // must read 1, which shows that the range was worked out again from the in point.
    VtrRecInHoursNumeric.head.Value = 1;
    VtrRecOutHoursNumeric.head.Value = 0;
    InputFrames = 6;
    VtrEditInProgress = 4;
    VtrError();
    EXPECT_EQ(ReelClipAt(3, 0)->Frames, 6);
    EXPECT_EQ(VtrRecOutHoursNumeric.head.Value, 1);
    VtrRecInHoursNumeric.head.Value = VtrRecOutHoursNumeric.head.Value = 0;
    ClipDoDelete(3, 0);
  }
  // A failed pause inside the recovery still reports its error once the recovery is done.
  Counting::result = 201;
  VtrOutputRetryNumeric.Value = 1;
  VtrEditInProgress = 10;
  EXPECT_EQ(ErrorOf([] { VtrError(); }), 201);
  EXPECT_EQ(VtrEditInProgress, 0);
  // The record still answers 201 at this point, but VtrEditAbort raises its own number, 205.
  EXPECT_EQ(ErrorOf([] { VtrEditAbort(); }), 205);
  ModelNeighbours = ModelNeighbourHooks{};
}

TEST_F(VtrTest, ChoosingAnotherDeckLeavesTheOldOneAndOpensTheNew) {
  useCounting();
  // Both decks share the one counting record, so leaving the first and opening the second appear
  // in a single list and their order can be checked. The copy is made while the deck has no port;
  // deck 0 gets its own further down.
  Vtr[1] = Vtr[0];
  VtrTotal = 2;
  VtrStopOnExit = 0;
  VtrNameSelection = 0;
  VtrNameChange();
  EXPECT_TRUE(Counting::calls.empty()) << "the current deck again does nothing";
  VtrNameSelection = 1;
  // The old deck is left completely before the new one is opened. No Standby 0 appears because
  // VtrStopOnExit is 0, and the change ends after the location process starts, without the status
  // request and pause that VtrStart adds.
  VtrNameChange();
  EXPECT_EQ(VtrCurrent, 1);
  EXPECT_EQ(Counting::calls, (std::vector<std::string>{"LocationProcess 2 on 0", "Close", "Open",
                                                       "LocationProcess 0 on 0"}));
  // A port another device holds is refused and the selection stays.
  static std::vector<std::string> refused;
  refused.clear();
  // The hooks report a busy port without raising an error, so VtrNameChange returns here and can
  // be seen putting VtrNameSelection back to the current deck, 1.
  VtrNeighbours.DeviceCheckBusy = [](const char*) -> int32_t { return 1; };
  VtrNeighbours.DeviceErrorIfBusy = [](const char* port, const char* kind) {
    refused.push_back(std::string(port ? port : "") + "/" + kind);
  };
  Vtr[0].port = strdup("/dev/ttyd2");
  Counting::calls.clear();
  VtrNameSelection = 0;
  VtrNameChange();
  EXPECT_EQ(VtrCurrent, 1);
  EXPECT_EQ(VtrNameSelection, 1);
  EXPECT_EQ(refused, (std::vector<std::string>{"/dev/ttyd2/VTR"}));
  EXPECT_TRUE(Counting::calls.empty());
}

TEST_F(VtrTest, ChangingTheProtocolRowMakesTheDriverAgain) {
  useCounting();
  VtrStopOnExit = 1;
  VtrProtocol = VtrProtocolNone;
  VtrProtocolSC();
  EXPECT_TRUE(Counting::calls.empty()) << "the protocol the deck has already";
  // VtrProtocol is the menu's value and Vtr[0].protocol the deck's. VtrProtocolSC compares them,
  // leaves the deck through the old driver if they differ, and then installs the new one. The null
  // functions log nothing, so the list ends with Close.
  VtrProtocol = VtrProtocolAmpex;
  VtrProtocolSC();
  EXPECT_EQ(Counting::calls, (std::vector<std::string>{"LocationProcess 2 on 0", "Standby 0", "Close"}));
  EXPECT_EQ(Vtr[0].protocol, VtrProtocolAmpex);
  EXPECT_EQ(Vtr[0].driver, &VtrNullFunctions);
}

TEST_F(VtrTest, TheProtocolRowsLabelIsRefusedAndTheDeckKeepsItsNameAndPort) {
  struct Row {
    int32_t was, chosen, protocol;  // the deck's protocol, the row's value, the protocol afterwards
    std::vector<std::string> calls;
  } rows[] = {
      {VtrProtocolNone, VtrProtocolNone, VtrProtocolNone, {}},
      {VtrProtocolNone, VtrProtocolAmpex, VtrProtocolAmpex, {"LocationProcess 2 on 0", "Standby 0", "Close"}},
      // The title "Protocol :": the deck keeps its protocol.
      {VtrProtocolAmpex, VtrProtocolNoDeck, VtrProtocolAmpex, {}},
      {VtrProtocolNone, VtrProtocolNoDeck, VtrProtocolNone, {}},
  };
  VtrStopOnExit = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.was << " then " << row.chosen);
    VtrTableClear();
    Counting::calls.clear();
    useCounting();
    // The driver stays the counting record whatever protocol is written here, so an unwanted
    // change of an AMPEX deck would still show up as calls.
    Vtr[0].protocol = row.was;
    Vtr[0].name = static_cast<char*>(std::calloc(1, VtrNameSize));
    std::strcpy(Vtr[0].name, "Studio A");
    Vtr[0].port = strdup("/dev/ttyd2");
    VtrProtocol = row.chosen;
    VtrProtocolSC();
    EXPECT_STREQ(Vtr[0].name, "Studio A");
    EXPECT_STREQ(Vtr[0].port, "/dev/ttyd2");
    EXPECT_EQ(Vtr[0].protocol, row.protocol);
    // After the title is chosen the row must be set back, or the menu would show a value that the
    // deck does not have.
    EXPECT_EQ(VtrProtocol, row.protocol) << "the row shows the deck's protocol";
    EXPECT_EQ(Counting::calls, row.calls);
  }
}

TEST_F(VtrTest, ABusyPortLeavesTheCurrentDeckForTheNoDeckRecord) {
  Vtr[0] = VtrStruct{};
  Vtr[0].defined = 1;
  Vtr[0].protocol = VtrProtocolAmpex;
  Vtr[0].preRoll = 200;
  Vtr[0].name = static_cast<char*>(std::calloc(1, VtrNameSize));
  std::strcpy(Vtr[0].name, "Studio A");
  Vtr[0].port = strdup("/dev/ttyd2");
  Vtr[0].videoInputPort = -1;
  VtrTotal = 1;
  VtrCurrent = 0;
  VtrInit();
  // Put in after VtrInit, which gives an AMPEX deck the null functions and would otherwise
  // overwrite it.
  Vtr[0].driver = &counting;
  VtrStopOnExit = 1;
  VtrStart();
  // Only the deck's own port is busy. The null test is needed because strcmp must not be handed a
  // null port.
  VtrNeighbours.DeviceCheckBusy = [](const char* port) -> int32_t {
    return port && std::strcmp(port, "/dev/ttyd2") == 0;
  };
  Counting::calls.clear();
  // The deck was free when it was selected and is found busy now. It is left in the usual order,
  // then the no-deck record becomes current and the menu's selection follows it.
  VtrCheckSelection();
  EXPECT_EQ(Counting::calls, (std::vector<std::string>{"LocationProcess 2 on 0", "Standby 0", "Close"}));
  EXPECT_EQ(VtrCurrent, VtrNoneIndex);
  EXPECT_EQ(VtrNameSelection, VtrNoneIndex);
  EXPECT_EQ(VtrGetName(), nullptr);
  EXPECT_EQ(VtrProtocol, VtrProtocolNone) << "the no-deck record's settings in the mirrors";
  EXPECT_EQ(Vtr[0].protocol, VtrProtocolAmpex);
  EXPECT_EQ(Vtr[0].preRoll, 200);
  // Leaving deck work touches neither the busy deck nor the no-deck record's settings.
  Counting::calls.clear();
  VtrEnd();
  EXPECT_TRUE(Counting::calls.empty());
  EXPECT_EQ(Vtr[VtrNoneIndex].protocol, VtrProtocolNone);
  // The mirrors must not carry the busy deck's pre-roll of 200 into the no-deck record when deck
  // work ends.
  EXPECT_NE(Vtr[VtrNoneIndex].preRoll, 200);
  EXPECT_EQ(Vtr[VtrNoneIndex].driver, &VtrNullFunctions);
}

TEST_F(VtrTest, TheVlanHandleStartsCleared) {
  void* handle = VtrVlanHandleAllocate();
  ASSERT_NE(handle, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(handle);
  size_t nonZero = 0;
  // Counts the bytes that are not zero over the whole handle, so a failure tells how many were
  // left unset.
  for (int i = 0; i < VtrVlanHandleSize; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  std::free(handle);
}

// A cue point a pre-roll before a start just after midnight is the day before's: a deck knows
// no negative timecode (the 9-pin bytes of one are no timecode, and the wait for it never ends).
TEST(VtrTimecode, APointBeforeMidnightIsTheDayBefores) {
  // This test stands outside the fixture, so it has to save the global frame code mode and put it
  // back itself.
  const FrameCodeModes saved = VtrFCM;
  using vtr_timecode::Tc;
  struct Case {
    FrameCodeModes mode;
    Tc from;
    long frames;
    Tc want;
  } cases[] = {
      {FCM_25, {0, 0, 0, 0}, -11, {23, 59, 59, 14}},
      {FCM_25, {0, 0, 0, 5}, -5, {0, 0, 0, 0}},
      {FCM_25, {0, 0, 1, 0}, -150, {23, 59, 55, 0}},
      {FCM_25, {0, 0, 0, 0}, -25 * 86400L, {0, 0, 0, 0}},
      {FCM_25, {0, 0, 0, 0}, -25 * 86400L - 1, {23, 59, 59, 24}},
      {FCM_30, {0, 0, 0, 2}, -3, {23, 59, 59, 29}},
      {FCM_30_DROP, {0, 0, 0, 0}, -1, {23, 59, 59, 29}},
      // Forwards and within the day the sum stands as it is.
      {FCM_25, {10, 0, 0, 0}, 30, {10, 0, 1, 5}},
      {FCM_25, {23, 59, 59, 24}, -24, {23, 59, 59, 0}},
  };
  for (const Case& c : cases) {
    VtrFCM = c.mode;
    const Tc got = vtr_timecode::later(c.from, c.frames);
    EXPECT_EQ(vtr_timecode::compare(got, c.want), 0)
        << c.mode << " " << c.from.h << ":" << c.from.m << ":" << c.from.s << ":" << c.from.f << " " << c.frames
        << " gave " << got.h << ":" << got.m << ":" << got.s << ":" << got.f;
  }
  VtrFCM = saved;
}

}  // namespace
