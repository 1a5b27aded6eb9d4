/*
 * Exercises the edit list parser through text written to files, since parsing takes a path.
 * Fixture data is read from the source tree, while generated cases go through writeTemp and Parsed
 * into a scratch directory. The parser reads the video standard from a global, and its warnings go
 * to a global handler, so Standard and Warnings swap these in and put the old ones back when their
 * scope ends. Both must therefore be constructed before the list is parsed. The last test drives
 * the function interface, which works on one list shared by all its calls, so it releases that
 * list at both ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/neighbours.h"
#include "model/edl.h"
#include "model/edl_functions.h"

namespace {

const std::string kData = std::string(ZELKO_SOURCE_DIR) + "/tests/model/data/";

// A path that can't be opened gives an empty string rather than an error, so a missing reference
// file shows up as a mismatch against the dumped text.
std::string readFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Tests of one executable may run at once: each writes files named after itself.
std::string writeTemp(const std::string& name, const std::string& text) {
  std::string path = std::string(ZELKO_TEST_TMP) + "/" +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
  // file is complete before its path is handed to the parser.
  std::ofstream(path) << text;
  return path;
}

// Points the global video standard at its own member for as long as it lives. The object must
// outlive every parse that depends on it, and nested instances unwind in reverse order to the
// pointer that was there first.
struct Standard {
  int32_t value;
  // Taken by the member initializer, which runs before the constructor's body replaces the global;
  // reading it any later would save the pointer to this object instead.
  const int32_t* saved = BaseNeighbours.VideoStandard;
  explicit Standard(int32_t s) : value(s) { BaseNeighbours.VideoStandard = &value; }
  ~Standard() { BaseNeighbours.VideoStandard = saved; }
};

std::vector<std::string> warnings;
// Copies the text into a string, so the entries stay readable after the handler returns, whatever
// buffer the message was built in.
int captureWarning(const char* text) { warnings.push_back(text); return 0; }
struct Warnings {
  PoHandler old = poSetWarningHandler(captureWarning);
  Warnings() { warnings.clear(); }
  ~Warnings() { poSetWarningHandler(old); }
};

// Parses a text given as lines.
struct Parsed {
  EDL edl;
  // The file is parsed completely here, so a later Parsed in the same test may reuse the name. The
  // check is an EXPECT because the ASSERT macros return from the function, which a constructor
  // doesn't allow.
  explicit Parsed(const std::string& text, const char* name = "case.edl") {
    EXPECT_EQ(edl.parse(writeTemp(name, text).c_str()), 0);
  }
};

TEST(EdlFixture, DumpedInAllFourTraversalModes) {
  Standard st(1);
  EDL edl;
  ASSERT_EQ(edl.parse((kData + "fixture.edl").c_str()), 0);
  EXPECT_EQ(edl.title, " ZELKO FIXTURE\n");
  EXPECT_EQ(edl.fcm, FCM_30);
  EXPECT_EQ(edl.eventCount, 12);
  // Only the sort mode changes between dumps; the list is parsed once. This shows that one parse
  // serves all four orders and that a dump leaves nothing behind that disturbs the next one.
  for (int mode = 0; mode < 4; ++mode) {
    edl.sortMode = mode;
    testing::internal::CaptureStdout();
    edl.show_events();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, readFile(kData + "fixture_mode" + std::to_string(mode) + ".txt")) << "mode " << mode;
  }
  testing::internal::CaptureStdout();
  edl.show_comments(0);
  // The note stands before the first event, so it belongs to the list itself. Its text keeps its
  // newline, which is why the expected output ends with two.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "> * HEADER NOTE\n\n");
  edl.goto_top_comment();
  ASSERT_FALSE(edl.end_of_list_comment());
  EXPECT_STREQ(edl.comment(), "* HEADER NOTE\n");
  edl.goto_next_comment();
  EXPECT_TRUE(edl.end_of_list_comment());
}

// The fixture as another editor writes it: fields separated by tabs, lines ended by CR LF.
TEST(EdlFixture, TabsAndCarriageReturnsReadAsBlanksAndLineEnds) {
  Standard st(1);
  std::string text, line;
  std::istringstream lines(readFile(kData + "fixture.edl"));
  while (std::getline(lines, line)) {
    // Only event, motion and audio lines are altered, because blanks in titles and comments are
    // part of their text. The cast matters: isdigit is undefined for a negative char.
    if (!line.empty() && (isdigit(static_cast<unsigned char>(line[0])) || line.rfind("M2", 0) == 0 ||
                          line.rfind("AUD", 0) == 0)) {
      // A blank at an odd position becomes a tab, one at an even position a blank and a tab, so
      // both single and mixed separators occur. The size is read again on each pass because the
      // line grows, and the inserted tab is then passed over since it isn't a blank.
      for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ' ') line.replace(i, 1, i % 2 ? "\t" : " \t");
    }
    // getline has removed the line feed, so the full CR LF pair is added back here.
    text += line + "\r\n";
  }
  EDL plain, other;
  ASSERT_EQ(plain.parse((kData + "fixture.edl").c_str()), 0);
  ASSERT_EQ(other.parse(writeTemp("tabs.edl", text).c_str()), 0);
  EXPECT_EQ(other.title, " ZELKO FIXTURE\n");
  EXPECT_EQ(other.eventCount, plain.eventCount);
  for (int mode = 0; mode < 4; ++mode) {
    plain.sortMode = other.sortMode = mode;
    testing::internal::CaptureStdout();
    plain.show_events();
    std::string want = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    other.show_events();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want) << "mode " << mode;
  }
  other.goto_top_comment();
  ASSERT_FALSE(other.end_of_list_comment());
  EXPECT_STREQ(other.comment(), "* HEADER NOTE\n");
}

TEST(EdlLines, FrameCodeModes) {
  // Each row gives the standard, the text, the mode expected of the list and the mode expected of
  // the first source timecode. Without an FCM line, standard 1 yields FCM_30 and standard 0 yields
  // FCM_25; a trailing NDF or (DF) on the event line is accepted too.
  const struct { int32_t standard; const char* text; FrameCodeModes fcm; FrameCodeModes source; } cases[] = {
      {1, "FCM: NON-DROP FRAME\n001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n", FCM_30, FCM_30},
      {1, "FCM: DROP FRAME\n001 A V C 00;00;01;00 00;00;02;00 00;00;01;00 00;00;02;00\n", FCM_30_DROP, FCM_30_DROP},
      // A second FCM line keeps the list's mode but reads later source timecodes in it.
      {1, "FCM: NON-DROP FRAME\nFCM: 24 FPS\n001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n",
       FCM_30, FCM_24},
      {1, "001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n", FCM_30, FCM_30},
      {0, "001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n", FCM_25, FCM_25},
      {0, "FCM: PAL\n001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n", FCM_25, FCM_25},
      {1, "001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00 NDF\n", FCM_30, FCM_30},
      {1, "001 A V C 00;00;01;00 00;00;02;00 00;00;01;00 00;00;02;00 (DF)\n", FCM_30_DROP, FCM_30_DROP},
  };
  for (const auto& c : cases) {
    Standard st(c.standard);
    Parsed p(c.text);
    EXPECT_EQ(p.edl.fcm, c.fcm) << c.text;
    ASSERT_NE(p.edl.events, nullptr) << c.text;
    EXPECT_EQ(p.edl.events->sourceIn.get_fcm(), c.source) << c.text;
  }
}

TEST(EdlLines, ChannelsAndComments) {
  // The canonical form puts V first and then the audio track digits, so "AA/V" becomes "V12" and
  // "B" becomes "V1". An unknown field such as "X" gives no channels, yet the event is still kept.
  const struct { const char* field; const char* canonical; } channels[] = {
      {"V", "V"}, {"A", "1"}, {"AA", "12"}, {"AA/V", "V12"}, {"A2", "2"}, {"B", "V1"},
      {"B2", "V2"}, {"A12", "12"}, {"X", ""}};
  for (const auto& c : channels) {
    Standard st(1);
    Parsed p(std::string("001 R ") + c.field + " C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n");
    ASSERT_NE(p.edl.events, nullptr);
    EXPECT_EQ(p.edl.events->channels, c.canonical) << c.field;
  }
  Standard st(1);
  // A comment goes to the event before it, or to the list when there is none yet. In the last line
  // everything up to and including "*000" is dropped, leaving " from here" with its leading blank
  // and newline.
  Parsed p("* before\n"
           "001 R V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n"
           "* after\n"
           "** note *000 from here\n");
  ASSERT_NE(p.edl.comments, nullptr);
  EXPECT_EQ(p.edl.comments->text, "* before\n");
  ASSERT_NE(p.edl.events->comments, nullptr);
  EXPECT_EQ(p.edl.events->comments->text, "* after\n");
  ASSERT_NE(p.edl.events->comments->next, nullptr);
  EXPECT_EQ(p.edl.events->comments->next->text, " from here\n");
}

TEST(EdlLines, LayersEffectsAndSpeed) {
  Standard st(0);
  // Standard 0 counts 25 frames a second. Event 002 records 2 seconds, or 50 frames, and its
  // motion line gives 50 frames a second, so the speed is 50 / 25 = 2.0. The source must then span
  // 100 frames, although the event line itself spells out only 25.
  Parsed p("001 A V C 00:00:00:00 00:00:00:00 00:00:10:00 00:00:10:00\n"
           "001 B V D 030 00:00:20:00 00:00:22:00 00:00:10:00 00:00:12:00\n"
           "002 C V C 00:00:30:00 00:00:31:00 00:00:12:00 00:00:14:00\n"
           "M2 C 050.0 00:00:30:00\n");
  EDL& e = p.edl;
  e.goto_top_event(0);
  // The cut has no effect of its own, so its effect length is 0, but it reports the 30 frames of
  // the dissolve lying on layer 2 above it.
  EXPECT_EQ(e.multi_layered(), 1);
  EXPECT_EQ(e.get_effect_layer_length(), 30);
  EXPECT_EQ(e.get_effect_length(), 0);
  e.goto_next_event(0);
  EXPECT_EQ(e.current->layer, 2);
  EXPECT_EQ(e.get_effect_length(), 30);
  e.goto_next_event(0);
  EXPECT_EQ(e.current->number, 2);
  EXPECT_EQ(e.current->layer, 1);
  EXPECT_FLOAT_EQ(e.get_speed(), 2.0f);
  EXPECT_EQ(e.current->sourceOut.get_frames() - e.current->sourceIn.get_frames(),
            2 * (e.current->recordOut.get_frames() - e.current->recordIn.get_frames()));
  // Mode 3 is walked in both directions here: one step back from event 2 reaches number 1, and two
  // steps forward are then enough to run off the end.
  e.goto_previous_event(3);
  EXPECT_EQ(e.current->number, 1);
  EXPECT_EQ(e.next_multi_layered(), 0);
  e.goto_next_event(3);
  e.goto_next_event(3);
  EXPECT_TRUE(e.end_of_list_event());
  // Paging: two events a page.
  const struct { int page; int number; bool end; } pages[] = {{0, 1, false}, {1, 2, false}, {2, 0, true}};
  // The list has three entries. Page 0 starts at the first, page 1 at the third, which is number
  // 2, and page 2 would start at the fifth, so it ends the walk; the 0 in that row is not
  // compared.
  for (const auto& pg : pages) {
    e.goto_page(pg.page, 2);
    EXPECT_EQ(e.end_of_list_event() == 1, pg.end) << pg.page;
    if (!pg.end) {
      EXPECT_EQ(e.current->number, pg.number) << pg.page;
    }
  }
  // With no events to a page, even page 3 leaves the list at its beginning rather than past its
  // end.
  e.goto_page(3, 0);
  EXPECT_TRUE(e.beginning_of_list_event());
}

TEST(EdlMalformed, LinesAreHandledAndNamed) {
  Standard st(1);
  Warnings w;
  std::string longReel(300, 'R');
  Parsed p("M2 A 060.0 00:00:00:00\n"                                              // line 1
           "AUD 3 4\n"                                                             // line 2
           "001 A V D 030 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"       // line 3
           "M2 ZZ 060.0 00:00:00:00\n"                                             // line 4
           "002 A V C 00:00:00:00 00:00:01:00\n"                                   // line 5
           "003 " + longReel + " V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"  // line 6
           "004 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n"           // line 7
           "M2 A\n"                                                                // line 8
           "005\n"                                                                 // line 9
           "006 A V W001 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00 X\n"     // line 10
           "007 A V C 00:00:00:00 00:00:01:00 00:00:00:00 \n"                      // line 11
           "M2 A \n");                                                            // line 12
  // Asserted rather than expected, because the lines below index the vector. Line numbers in the
  // messages start at 1 and count ignored lines as well.
  ASSERT_EQ(warnings.size(), 8u);
  EXPECT_EQ(warnings[0], "EDL line 1: motion line before any event, ignored");
  EXPECT_EQ(warnings[1], "EDL line 2: audio line before any event, ignored");
  EXPECT_EQ(warnings[2], "EDL line 4: motion line names a reel of no event, ignored");
  EXPECT_EQ(warnings[3], "EDL line 5: event line with fewer than four timecodes, ignored");
  EXPECT_EQ(warnings[4], "EDL line 8: motion line without reel and speed, ignored");
  EXPECT_EQ(warnings[5], "EDL line 9: event line with fewer than four timecodes, ignored");
  // A blank before the line's end makes no field of it.
  EXPECT_EQ(warnings[6], "EDL line 11: event line with fewer than four timecodes, ignored");
  EXPECT_EQ(warnings[7], "EDL line 12: motion line without reel and speed, ignored");
  // The first event, a transition with nothing before it, stays on the main line.
  ASSERT_NE(p.edl.events, nullptr);
  EXPECT_EQ(p.edl.events->layer, 1);
  EXPECT_EQ(p.edl.eventCount, 4);
  // Long lines are read whole: the 300-character reel is one field.
  std::vector<std::string> reels;
  // Reel A is used by three of the kept events but is listed once, and the reels come in order of
  // first use.
  for (Source* s = p.edl.reels; s; s = s->next) reels.push_back(s->name);
  EXPECT_EQ(reels, (std::vector<std::string>{"A", longReel}));
  // A line beyond any sensible length is refused and named.
  warnings.clear();
  Parsed huge("001 A V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n" +
                  std::string(70000, 'x') + "\n* kept\n",
              "huge.edl");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "EDL line 2: line longer than 65536 characters, ignored");
  ASSERT_NE(huge.edl.events->comments, nullptr);
  // The comment reaching event 001 shows that the rest of the overlong line was consumed, not read
  // on as further lines.
  EXPECT_EQ(huge.edl.events->comments->text, "* kept\n");
  // A stray 0 byte ends that line's text; the line after it is still an event of its own.
  warnings.clear();
  std::string stray = "001 A V C 01:00:00:00 01:00:01:00 01:00:00:00 01:00:01:00";
  // The zero byte is appended as a char, because a string built from a literal would end at it.
  stray += '\0';
  stray += "junk\n002 B V C 02:00:00:00 02:00:01:00 01:00:01:00 01:00:02:00\n";
  Parsed nul(stray, "nul.edl");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(nul.edl.eventCount, 2);
  ASSERT_NE(nul.edl.events, nullptr);
  char b[TimecodeTextSize];
  EXPECT_STREQ(nul.edl.events->recordOut.to_string(b), "01:00:01:00");
  // The dumps are discarded: this checks only that a list built from bad input can be walked in
  // every mode. Each capture still has to be collected before the next one may start.
  for (int mode = 0; mode < 4; ++mode) {
    p.edl.sortMode = mode;
    testing::internal::CaptureStdout();
    p.edl.show_events();
    testing::internal::GetCapturedStdout();
  }
}

TEST(EdlMalformed, LargeListsAndRandomLinesNeverCrash) {
  Standard st(1);
  Warnings w;
  // More events than a fixed key table would hold, every one sorted.
  std::string big;
  char line[160];
  for (int i = 0; i < 6000; ++i) {
    // Record times run against file order, one second apart: i = 0 starts at 5999 seconds, written
    // 01:39:59, and the last line starts at zero. Sorting by record time must therefore reverse
    // the whole list.
    int rec = 5999 - i;
    snprintf(line, sizeof line, "%03d R%d V C 00:00:00:00 00:00:01:00 %02d:%02d:%02d:00 %02d:%02d:%02d:10\n",
             i % 1000, i % 7, rec / 3600, rec / 60 % 60, rec % 60, rec / 3600, rec / 60 % 60, rec % 60);
    big += line;
  }
  Parsed p(big, "big.edl");
  EXPECT_EQ(p.edl.eventCount, 6000);
  p.edl.goto_top_event(1);
  int n = 0;
  for (; !p.edl.end_of_list_event(); p.edl.goto_next_event(1)) {
    ASSERT_EQ(p.edl.current->recordRank, n);
    // Events are identified by index because their numbers repeat every 1000 lines. Rank 0 belongs
    // to index 5999, rank 1 to index 5998, and so on.
    ASSERT_EQ(p.edl.current->index, 5999 - n);
    ++n;
  }
  // Catches a walk that ends early, which the checks inside the loop would let through.
  EXPECT_EQ(n, 6000);

  // Random lines built from the tokens of the format, bounded in count.
  const char* tokens[] = {"001", "M2", "AUD", "*000", "*", "TITLE:", "FCM:", "V", "A", "AA/V", "B",
                          "C", "D", "W001", "030", "-60.0", "nan", "1e40", "0", "00:00:01:00",
                          "01;00;00;00", ":", ";", "NDF", "DF", "99999999999999", "\t", ""};
  // The fixed seed gives the same lines on every run. Plain remainders are used because the
  // standard fixes this generator's output, whereas the results of its distributions may differ
  // between libraries.
  std::mt19937 rng(11);
  for (int k = 0; k < 200; ++k) {
    std::string text;
    for (int l = 0; l < 30; ++l) {
      int fields = int(rng() % 12);
      for (int f = 0; f < fields; ++f) {
        text += tokens[rng() % (sizeof tokens / sizeof *tokens)];
        text += rng() % 5 ? " " : "  ";
      }
      text += "\n";
    }
    EDL edl;
    // Bad lines don't make parsing fail, so 0 is expected whatever the tokens produce. A list may
    // well come out empty, and the walks below must cope with that as well.
    ASSERT_EQ(edl.parse(writeTemp("random.edl", text).c_str()), 0);
    for (int mode = 0; mode < 4; ++mode) {
      edl.sortMode = mode;
      testing::internal::CaptureStdout();
      edl.show_events();
      testing::internal::GetCapturedStdout();
      edl.goto_page(1, 3);
      edl.goto_previous_event(mode);
    }
  }
}

TEST(EdlFunctions, NoListMissingFileAndWalking) {
  Standard st(1);
  // The shared list may still be loaded from earlier calls in this process, so the checks for
  // having no list start with a release.
  edl_release();
  // The buffer and the speed start with recognisable values: the text getters must overwrite
  // theirs with an empty string, while the speed getter must leave its argument alone.
  char b[EdlTextSize] = "x";
  float speed = 7.0f;
  EXPECT_EQ(edl_empty(), 1);
  EXPECT_EQ(edl_end(), 1);
  EXPECT_STREQ(edl_get_reel(b), "");
  EXPECT_STREQ(edl_get_sin(b), "");
  EXPECT_EQ(edl_get_event_num(), 0);
  EXPECT_EQ(edl_get_speed(&speed), 0);
  EXPECT_EQ(speed, 7.0f);
  EXPECT_EQ(edl_get_nb_events(), 0);
  EXPECT_EQ(edl_next_event(), 0);
  EXPECT_EQ(edl_get_rec_fcm(), FCM_DEFAULT);

  EXPECT_EQ(parse_edl((std::string(ZELKO_TEST_TMP) + "/missing.edl").c_str()), 1);
  EXPECT_EQ(edl_empty(), 1);

  ASSERT_EQ(parse_edl((kData + "fixture.edl").c_str()), 0);
  EXPECT_EQ(edl_get_nb_events(), 12);
  // A file that cannot be read leaves the list in use.
  EXPECT_EQ(parse_edl((std::string(ZELKO_TEST_TMP) + "/missing.edl").c_str()), 1);
  EXPECT_EQ(edl_get_nb_events(), 12);
  edl_set_sort_mode(1);
  EXPECT_EQ(edl_get_sort_mode(), 1);
  std::vector<int> numbers;
  for (edl_top(); !edl_end(); edl_next_event()) numbers.push_back(edl_get_event_num());
  // Layered events appear as pairs with one number, here 4 and 6. Numbers 10, 9 and 3 come last
  // because the order follows record time, not numbering.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 4, 4, 5, 6, 6, 7, 8, 10, 9, 3}));

  edl_set_sort_mode(0);
  edl_goto_page(1, 5);  // the sixth event in file order: the cut with the motion line
  EXPECT_EQ(edl_get_event_num(), 5);
  // The return value is the speed in percent, and the factor itself is written through the
  // pointer.
  EXPECT_EQ(edl_get_speed(&speed), 200);
  EXPECT_FLOAT_EQ(speed, 2.0f);
  float half = 0.5f;
  edl_set_speed(&half);
  EXPECT_EQ(edl_get_speed(&speed), 50);
  EXPECT_FLOAT_EQ(speed, 0.5f);
  EXPECT_STREQ(edl_get_reel(b), "AX");
  EXPECT_STREQ(edl_get_sin(b), "01:00:40:00");
  // The source still spans 10 seconds against 5 recorded, as it did at speed 2.0: setting the
  // speed to 0.5 does not move the source points.
  EXPECT_STREQ(edl_get_sout(b), "01:00:50:00");
  EXPECT_STREQ(edl_get_rin(b), "10:00:15:00");
  EXPECT_STREQ(edl_get_rout(b), "10:00:20:00");
  EXPECT_STREQ(edl_get_duration(b), "00:00:05:00");
  EXPECT_EQ(edl_get_source_fcm(), FCM_30);
  edl_set_clipid(77);
  EXPECT_EQ(edl_get_clipid(), 77);

  edl_top();
  edl_next_event();
  edl_next_event();
  edl_next_event();  // the cut under the dissolve
  EXPECT_EQ(edl_multi_layered(), 1);
  EXPECT_EQ(edl_get_effect_layer_length(), 30);
  EXPECT_STREQ(edl_get_effect_type(b), "C");
  edl_next_event();
  EXPECT_STREQ(edl_get_effect_type(b), "D");
  EXPECT_STREQ(edl_get_effect_param(b), "030");
  EXPECT_STREQ(edl_get_channels(b), "V");
  char tiny[3];
  // Three bytes hold two characters and the terminator, so the timecode is cut to "10".
  EXPECT_STREQ(edl_get_rin(tiny, sizeof tiny), "10");
  edl_release();
}

}  // namespace
