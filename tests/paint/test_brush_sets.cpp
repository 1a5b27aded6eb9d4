// Brush-set files (the five-set text against its golden file and read back, the reader's
// refusals and limits, the header check of the set library items), the pointer rate, the size
// steps, the medium choices and the brush and set selections.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/home.h"
#include "effects/filter.h"
#include "paint/alloc.h"
#include "paint/brushset_file.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "tests/paint/brushset_fixture.h"
#include "tests/paint/picture_file.h"
#include "tests/support/error_text.h"
#include "tests/support/offscreen.h"

namespace {

using brushset_test::BrushState;
using paint_test::reported;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void setName(char* to, const std::string& from) { std::snprintf(to, PaintNameSize, "%s", from.c_str()); }

// The names in a directory, without "." and "..".
std::vector<std::string> directoryNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// The live settings of set i (1 to 5), all different from set to set and inside the limits.
void setLive(int i) {
  BrushSizeNumeric.Value = 10 * i + 3;
  BrushRateNumeric.Value = 20 + i;
  BrushPressureNumeric.Value = 30 + i;
  BrushJitterNumeric.Value = 40 + i;
  BrushDirectionNumeric.Value = 50 + i;
  BrushRollNumeric.Value = 60 + i;
  BrushColorNumeric.Value = 70 + i;
  BrushSizeSource = i % 8, BrushRateSource = (i + 1) % 8, BrushPressureSource = (i + 2) % 8;
  BrushJitterSource = (i + 3) % 8, BrushDirectionSource = (i + 4) % 8, BrushRollSource = (i + 5) % 8;
  BrushColorSource = (i + 6) % 8;
  PaintBrush = int16_t(i % 4);
  PaintMedium = 2 * i;
  paintWashShadeType = i % 2;
  PaintFilter = i % 2;
  setName(PaintFilterName, "Filter_" + std::to_string(i));
  setName(paintCorrectFrontName, "Front_" + std::to_string(i));
  setName(paintCorrectBackName, "Back_" + std::to_string(i));
  setName(paintCorrectSaveName, "Save_" + std::to_string(i));
  setName(paintCorrectDestName, "Dest_" + std::to_string(i));
  setName(paintCorrectMaskName, "Mask_" + std::to_string(i));
  setName(paintCorrectMaskSaveName, "MaskSave_" + std::to_string(i));
  PaintFillColourSpace = (i + 1) % 2;
  PaintFillChannelR = i & 1, PaintFillChannelG = (i >> 1) & 1, PaintFillChannelB = (i >> 2) & 1;
  PaintFillChannelY = !(i & 1), PaintFillChannelU = !((i >> 1) & 1), PaintFillChannelV = i == 5;
  FillRangeNumeric.Value = 100 + i;
  FillSoftnessNumeric.Value = 10 + i;
}

// Live settings no set has, for the reading tests.
void setOther() {
  setLive(1);
  BrushSizeNumeric.Value = 200, BrushRateNumeric.Value = 5, BrushPressureNumeric.Value = 6;
  BrushJitterNumeric.Value = 7, BrushDirectionNumeric.Value = 8, BrushRollNumeric.Value = 9;
  BrushColorNumeric.Value = 11;
  BrushSizeSource = BrushRateSource = BrushPressureSource = BrushJitterSource = 7;
  BrushDirectionSource = BrushRollSource = BrushColorSource = 7;
  PaintBrush = 3, PaintMedium = 9, paintWashShadeType = 1, PaintFilter = 1;
  setName(PaintFilterName, "Other");
  setName(paintCorrectFrontName, "Other"), setName(paintCorrectBackName, "Other");
  setName(paintCorrectSaveName, "Other"), setName(paintCorrectDestName, "Other");
  setName(paintCorrectMaskName, "Other"), setName(paintCorrectMaskSaveName, "Other");
  FillRangeNumeric.Value = 222, FillSoftnessNumeric.Value = 99;
}

// The dropped keywords' live values, the same in every section written.
void setDropped() {
  BrushNoiseNumeric.Value = 77;
  BrushNoiseSource = 3;
  paintKeySource = 5;
  setName(paintKeyName, "KeyX");
}

// What each keyword carries into a set record, as text; null for the keywords read and dropped.
struct Carried {
  const char* keyword;
  std::function<std::string(const PaintContext&)> field;
};
std::string n(int32_t v) { return std::to_string(v); }
const std::vector<Carried>& carried() {
  static const std::vector<Carried> table = {
      {"brush_size", [](const PaintContext& c) { return n(c.brushSize); }},
      {"brush_rate", [](const PaintContext& c) { return n(c.brushRate); }},
      {"brush_pressure", [](const PaintContext& c) { return n(c.brushPressure); }},
      {"brush_noise", nullptr},
      {"brush_jitter", [](const PaintContext& c) { return n(c.brushJitter); }},
      {"brush_direction", [](const PaintContext& c) { return n(c.brushDirection); }},
      {"brush_roll", [](const PaintContext& c) { return n(c.brushRoll); }},
      {"brush_colour", [](const PaintContext& c) { return n(c.brushColorAmount); }},
      {"brush_size_source", [](const PaintContext& c) { return n(c.sizeSource); }},
      {"brush_rate_source", [](const PaintContext& c) { return n(c.rateSource); }},
      {"brush_pressure_source", [](const PaintContext& c) { return n(c.pressureSource); }},
      {"brush_noise_source", nullptr},
      {"brush_jitter_source", [](const PaintContext& c) { return n(c.jitterSource); }},
      {"brush_direction_source", [](const PaintContext& c) { return n(c.directionSource); }},
      {"brush_roll_source", [](const PaintContext& c) { return n(c.rollSource); }},
      {"brush_colour_source", [](const PaintContext& c) { return n(c.colourSource); }},
      {"brush_type", [](const PaintContext& c) { return n(c.brushType); }},
      {"medium", [](const PaintContext& c) { return n(c.medium); }},
      {"wash_shade_type", [](const PaintContext& c) { return n(c.washShadeType); }},
      {"filter", [](const PaintContext& c) { return n(c.filterOn); }},
      {"filter_name", [](const PaintContext& c) { return std::string(c.filterName); }},
      {"correct_front_name", [](const PaintContext& c) { return std::string(c.frontCorrectName); }},
      {"correct_back_name", [](const PaintContext& c) { return std::string(c.backCorrectName); }},
      {"correct_save_name", [](const PaintContext& c) { return std::string(c.saveCorrectName); }},
      {"correct_target_name", [](const PaintContext& c) { return std::string(c.destCorrectName); }},
      {"correct_mask_name", [](const PaintContext& c) { return std::string(c.maskCorrectName); }},
      {"correct_save_mask_name", [](const PaintContext& c) { return std::string(c.maskSaveCorrectName); }},
      {"keyer_source", nullptr},
      {"keyer_name", nullptr},
      {"fill_colour_space", [](const PaintContext& c) { return n(c.fillColourSpace); }},
      {"fill_channel_r", [](const PaintContext& c) { return n(c.fillChannelR); }},
      {"fill_channel_g", [](const PaintContext& c) { return n(c.fillChannelG); }},
      {"fill_channel_b", [](const PaintContext& c) { return n(c.fillChannelB); }},
      {"fill_channel_y", [](const PaintContext& c) { return n(c.fillChannelY); }},
      {"fill_channel_u", [](const PaintContext& c) { return n(c.fillChannelU); }},
      {"fill_channel_v", [](const PaintContext& c) { return n(c.fillChannelV); }},
      {"fill_range", [](const PaintContext& c) { return n(c.fillRange); }},
      {"fill_softness", [](const PaintContext& c) { return n(c.fillSoftness); }},
  };
  return table;
}

// The keywords of one written section, in order.
std::vector<std::string> sectionKeywords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == "raster" || line == "geometry" || line.rfind("set ", 0) == 0) continue;
    words.push_back(line.substr(0, line.find(' ')));
  }
  return words;
}

class BrushSetFiles : public BrushState {
 protected:
  std::string dir_ = ZELKO_TEST_TMP;
  int naps_ = 0;
  static inline int* napCount = nullptr;

  void SetUp() override {
    BrushState::SetUp();
    RealUserID = int32_t(getuid());
    RealGroupID = int32_t(getgid());
    setName(SetDirectory, dir_);
    napCount = &naps_;
    PaintSetNap = [](long ticks) -> long {
      *napCount += int(ticks);
      return 0;
    };
  }
  // Five sets from setLive, the current one `current`.
  void makeSets(int current) {
    setDropped();
    for (int i = 1; i <= 5; ++i) {
      setLive(i);
      p_getPaintContext(&gPaintContext[i - 1]);
    }
    PaintSet = PaintPreviousSet = current;
    setLive(current);
  }
  // p_readSet on `text`; what it printed on standard error.
  static std::string readText(const std::string& text) {
    const std::string path = std::string(ZELKO_TEST_TMP) + "/read.set";
    std::ofstream(path, std::ios::binary) << text;
    FILE* f = std::fopen(path.c_str(), "r");
    testing::internal::CaptureStderr();
    EXPECT_EQ(p_readSet(f), EOF);
    std::fclose(f);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(BrushSetFiles, FiveSetsEqualTheGoldenFileAndReadBackIntoEveryCarriedField) {
  makeSets(2);
  char name[] = "five";
  SaveSet(name);
  const std::string path = dir_ + "/five.set";
  EXPECT_STREQ(PaintSetName, path.c_str());
  EXPECT_EQ(naps_, 100);  // the one-second pause after saving
  const std::string text = fileText(path);
  EXPECT_EQ(text, fileText(ZELKO_SOURCE_PATH("/tests/paint/golden/brush_sets.set")));
  // The live settings end as the current set's record.
  EXPECT_EQ(BrushSizeNumeric.Value, 23);
  EXPECT_STREQ(PaintFilterName, "Filter_2");

  // 38 keyword lines a section, in the table's order.
  std::vector<std::string> expected;
  for (const Carried& c : carried()) expected.push_back(c.keyword);
  ASSERT_EQ(expected.size(), 38u);
  const size_t first = text.find("set 1\n"), second = text.find("set 2\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(sectionKeywords(text.substr(first, second - first)), expected);

  PaintContext written[5];
  std::memcpy(written, gPaintContext, sizeof written);
  setOther();
  BrushNoiseNumeric.Value = 1, BrushNoiseSource = 1, paintKeySource = 1;
  setName(paintKeyName, "Mine");
  FILE* f = std::fopen(path.c_str(), "r");
  int magic = 0;
  float version = 0;
  ASSERT_EQ(std::fscanf(f, "%d %f", &magic, &version), 2);
  EXPECT_EQ(magic, 64500);
  EXPECT_FLOAT_EQ(version, 3.5f);
  p_readSet(f);
  std::fclose(f);
  for (int i = 0; i < 5; ++i)
    for (const Carried& c : carried()) {
      if (c.field) {
        EXPECT_EQ(c.field(gPaintContext[i]), c.field(written[i])) << "set " << i + 1 << " " << c.keyword;
      }
    }
  // The dropped keywords change nothing, live or stored.
  EXPECT_EQ(BrushNoiseNumeric.Value, 1);
  EXPECT_EQ(BrushNoiseSource, 1);
  EXPECT_EQ(paintKeySource, 1);
  EXPECT_STREQ(paintKeyName, "Mine");
  // Reading loads nothing into the live settings.
  EXPECT_EQ(BrushSizeNumeric.Value, 200);
}

TEST_F(BrushSetFiles, ACurrentSetFileLoadsIntoTheCurrentSet) {
  makeSets(4);
  setLive(5);
  char name[] = "current";
  SaveCurrentSet(name);
  const std::string text = fileText(dir_ + "/current.set");
  EXPECT_EQ(text.rfind("64500 3.5\nraster\n\n", 0), 0u) << text;
  EXPECT_EQ(text.find("set "), std::string::npos);
  PaintContext expected;
  p_getPaintContext(&expected);
  setOther();
  PaintContext others[5];
  std::memcpy(others, gPaintContext, sizeof others);
  readText(text.substr(text.find('\n') + 1));
  for (const Carried& c : carried()) {
    if (c.field) {
      EXPECT_EQ(c.field(gPaintContext[3]), c.field(expected)) << c.keyword;
    }
  }
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(std::memcmp(&gPaintContext[i], &others[i], sizeof others[i]), 0) << i;
}

// Each case: the text read into set 1 (the live settings setOther's), the field it must leave
// as given, and what standard error must hold.
TEST_F(BrushSetFiles, TheReaderClampsRefusesAndCutsWhatItCannotTake) {
  struct Case {
    const char* what;
    std::string text;
    const char* keyword;  // the field checked in set 1
    std::string value;
    std::string stderrHolds;
  };
  const std::string longWord(5000, 'w'), longName(5000, 'n');
  const std::vector<Case> cases = {
      {"size above", "brush_size 9999", "brush_size", "512", ""},
      {"size below", "brush_size -5", "brush_size", "1", ""},
      {"rate below", "brush_rate 0", "brush_rate", "1", ""},
      {"pressure above", "brush_pressure 101", "brush_pressure", "100", ""},
      {"fill range at its minimum", "fill_range 0", "fill_range", "1", ""},
      {"fill range above", "fill_range 300", "fill_range", "256", ""},
      {"number past 32 bits", "brush_size 99999999999999", "brush_size", "512", ""},
      {"not a number", "brush_size 12abc", "brush_size", "200", "Unknown token '12abc'"},
      {"brush type -1", "brush_type -1", "brush_type", "0", ""},
      {"brush type past the library", "brush_type 99", "brush_type", "3", ""},
      {"unknown source", "brush_size_source sideways", "brush_size_source", "0", ""},
      {"unknown medium", "medium paint", "medium", "0", ""},
      {"unknown flag", "filter maybe", "filter", "0", ""},
      {"unknown wash type", "wash_shade_type rgb", "wash_shade_type", "0", ""},
      {"unknown fill space", "fill_colour_space hsv", "fill_colour_space", "0", ""},
      {"unknown word", "colour_wheel 3\nbrush_rate 44", "brush_rate", "44",
       "ReadSet: Unknown token 'colour_wheel'\nReadSet: Unknown token '3'\n"},
      {"set 7 skips its section", "set 7\nbrush_rate 33", "brush_rate", "5", "no set 7"},
      {"a section after set 7", "set 7\nbrush_rate 33\nset 1\nbrush_roll 12", "brush_roll", "12", "no set 7"},
      {"unterminated quote", "filter_name 'Open", "filter_name", "Open", ""},
      {"no quote at all", "filter_name Soft", "filter_name", "Other", ""},
      {"5000-character word", longWord + "\nbrush_rate 45", "brush_rate", "45",
       "Unknown token '" + std::string(199, 'w') + "'\n"},
      {"5000-character name", "filter_name '" + longName + "'\nbrush_rate 46", "filter_name",
       std::string(1023, 'n'), ""},
      {"a path as the filter name", "filter_name '../x'", "filter_name", "Other", "'../x'"},
      {"a host as a correction name", "correct_front_name 'h:/etc/x'", "correct_front_name", "Other",
       "'h:/etc/x'"},
      {"a directory as a correction name", "correct_mask_name 'a/b'", "correct_mask_name", "Other", "'a/b'"},
      {"dot-dot as a name", "correct_back_name '..'", "correct_back_name", "Other", "'..'"},
      {"a control character in a name", "correct_save_name 'a\tb'", "correct_save_name", "Other", "name refused"},
      {"a bare name", "correct_target_name 'Warm.v2'", "correct_target_name", "Warm.v2", ""},
      {"dropped keywords consume their values",
       "brush_noise 5 brush_noise_source pressure keyer_source front keyer_name 'k k' brush_rate 47",
       "brush_rate", "47", ""},
  };
  for (const Case& c : cases) {
    setOther();
    p_getPaintContext(&gPaintContext[0]);
    PaintSet = 1;
    const std::string errors = readText(c.text);
    const Carried* field = nullptr;
    for (const Carried& k : carried())
      if (std::string(k.keyword) == c.keyword) field = &k;
    ASSERT_TRUE(field && field->field) << c.what;
    EXPECT_EQ(field->field(gPaintContext[0]), c.value) << c.what;
    EXPECT_NE(errors.find(c.stderrHolds), std::string::npos) << c.what << ": " << errors;
    if (c.stderrHolds.empty()) {
      EXPECT_EQ(errors, "") << c.what;
    }
  }
  // The colour source read also sets the colour-source item at once: back is its position 2.
  readText("brush_colour_source back");
  EXPECT_EQ(gPaintContext[0].colourSource, 5);
  EXPECT_EQ(BrushColorTmpSource, 2);
}

TEST_F(BrushSetFiles, TheHeaderDecidesWhetherASetFileLoads) {
  struct Case {
    const char* header;
    int32_t error;  // -1 loads
  };
  const Case cases[] = {{"64500 3.5", -1}, {"64500 3.50005", -1}, {"64500 3.6", 404}, {"64500 nan", 404},
                        {"64000 3.5", 403}, {"set 1", 403}, {"64500", 404}};
  for (const Case& c : cases) {
    makeSets(1);
    PaintContext before[5];
    std::memcpy(before, gPaintContext, sizeof before);
    std::ofstream(dir_ + "/h.set") << c.header << "\nset 3\nbrush_size 77\n";
    char name[] = "h";
    const auto [number, text] = reported([&] { LoadSet(name); });
    EXPECT_EQ(number, c.error) << c.header;
    EXPECT_STREQ(PaintSetName, (dir_ + "/h.set").c_str());
    if (c.error == -1) {
      EXPECT_EQ(gPaintContext[2].brushSize, 77) << c.header;
    } else {
      EXPECT_NE(text.find(dir_ + "/h.set"), std::string::npos) << text;
      EXPECT_EQ(std::memcmp(before, gPaintContext, sizeof before), 0) << c.header;
    }
  }
  makeSets(1);
  PaintContext before[5];
  std::memcpy(before, gPaintContext, sizeof before);
  char missing[] = "missing";
  const auto [number, text] = reported([&] { LoadSet(missing); });
  EXPECT_EQ(number, ENOENT);
  EXPECT_NE(text.find("UNIX : "), std::string::npos) << text;
  EXPECT_EQ(std::memcmp(before, gPaintContext, sizeof before), 0);
}

// A name holding a single quote would end its quotes early and read back cut, and a filter or
// correction name the reader refuses (not a bare file name) would not read back at all: no
// save writes one, and an earlier file stays as it was. Every other name reads back as written.
TEST_F(BrushSetFiles, ANameThatWouldNotReadBackIsRefusedAndNothingIsWritten) {
  struct Field {
    const char* keyword;
    char (PaintContext::*record)[PaintNameSize];  // null: written from the live name in every set
    char* live;
  };
  const Field fields[] = {
      {"filter_name", &PaintContext::filterName, PaintFilterName},
      {"correct_front_name", &PaintContext::frontCorrectName, paintCorrectFrontName},
      {"correct_back_name", &PaintContext::backCorrectName, paintCorrectBackName},
      {"correct_save_name", &PaintContext::saveCorrectName, paintCorrectSaveName},
      {"correct_target_name", &PaintContext::destCorrectName, paintCorrectDestName},
      {"correct_mask_name", &PaintContext::maskCorrectName, paintCorrectMaskName},
      {"correct_save_mask_name", &PaintContext::maskSaveCorrectName, paintCorrectMaskSaveName},
      {"keyer_name", nullptr, paintKeyName},
  };
  // The keyer's name is read and dropped: only a quote keeps it from reading back.
  const struct {
    const char* name;
    bool keyer;
  } refused[] = {{"it's", true}, {"a\tb", false}, {"a\nb", false}, {".", false}, {"..", false},
                 {"a/b", false}};
  char five[] = "quote5", current[] = "quote1";
  const std::string fivePath = dir_ + "/quote5.set", currentPath = dir_ + "/quote1.set";
  for (const Field& f : fields) {
    SCOPED_TRACE(f.keyword);
    for (const auto& r : refused) {
      if (!f.record && !r.keyer) continue;
      SCOPED_TRACE(r.name);
      std::remove(currentPath.c_str());
      makeSets(2);
      SaveSet(five);
      const std::string earlier = fileText(fivePath);
      // In a set that is not the current one, and live for the current-set file.
      if (f.record) setName(gPaintContext[3].*f.record, r.name);
      else setName(f.live, r.name);
      PaintContext sets[5];
      std::memcpy(sets, gPaintContext, sizeof sets);
      const auto [number, text] = reported([&] { SaveSet(five); });
      EXPECT_EQ(number, 406);
      const std::string named = "PAINT : " + fivePath + " was not saved: its " + f.keyword + " " + r.name;
      EXPECT_EQ(text, error_text::Held(named + " would not read back as written"));
      EXPECT_EQ(fileText(fivePath), earlier);
      EXPECT_EQ(std::memcmp(sets, gPaintContext, sizeof sets), 0);
      setName(f.live, r.name);
      EXPECT_EQ(reported([&] { SaveCurrentSet(current); }).first, 406);
      EXPECT_FALSE(std::ifstream(currentPath).good());
    }

    // Blanks, double quotes and other marks are carried.
    const std::string odd = "a \"b\" (c) & d";
    setName(f.live, odd);
    SaveCurrentSet(current);
    const std::string written = fileText(currentPath);
    EXPECT_NE(written.find(std::string(f.keyword) + " '" + odd + "'\n"), std::string::npos) << written;
    if (f.record) {
      setOther();
      PaintSet = 1;
      readText(written.substr(written.find('\n') + 1));
      EXPECT_STREQ(gPaintContext[0].*f.record, odd.c_str());
    }
  }
}

// The rate the Part gives, computed here in double precision.
int32_t expectedRate(int side, int size, int rate, bool rgb) {
  const int r = !rgb && rate >= 99 ? 98 : rate;
  const int e = side * size / 100;
  const double t = side / 10.0, lo = e - t, hi = std::max(e / t, 1.0);
  const double v = lo + r * (hi - lo) / 99.0;
  return v > 1.0 ? int32_t(v) : 1;
}

TEST_F(BrushSetFiles, ThePointerRateFollowsTheBrushSideSizeAndRate) {
  BrushSize = 64, BrushSizeNumeric.Value = 100, BrushRateNumeric.Value = 90, GraphicsRGB = 1;
  PaintSetRate(0);
  EXPECT_EQ(PointerInterpolateRate, 14);
  for (bool rgb : {true, false})
    for (int side : {8, 64, 128})
      for (int size = 1; size <= 512; ++size)
        for (int rate = 1; rate <= 100; ++rate) {
          GraphicsRGB = rgb, BrushSize = int16_t(side);
          BrushSizeNumeric.Value = size, BrushRateNumeric.Value = rate;
          PaintSetRate(12345);
          ASSERT_EQ(PointerInterpolateRate, expectedRate(side, size, rate, rgb))
              << side << " " << size << " " << rate << " " << rgb;
        }
}

TEST_F(BrushSetFiles, SizeStepsWrapAtTheirEnds) {
  const std::pair<int, int> up[] = {{1, 10},   {9, 10},    {10, 25},   {24, 25},   {25, 50},  {26, 50},
                                    {499, 500}, {500, 512}, {511, 512}, {512, 10}, {600, 10}};
  const std::pair<int, int> down[] = {{1, 512},   {10, 512},  {11, 10},   {25, 10},   {26, 25},  {50, 25},
                                      {60, 50},   {500, 475}, {501, 500}, {512, 500}, {600, 575}, {610, 600}};
  BrushSize = 64;
  for (auto [from, to] : up) {
    BrushSizeNumeric.Value = from;
    PaintIncSize();
    EXPECT_EQ(BrushSizeNumeric.Value, to) << "up from " << from;
    EXPECT_EQ(PointerInterpolateRate, expectedRate(64, to, BrushRateNumeric.Value, false));
  }
  for (auto [from, to] : down) {
    BrushSizeNumeric.Value = from;
    PaintDecSize();
    EXPECT_EQ(BrushSizeNumeric.Value, to) << "down from " << from;
  }
}

TEST_F(BrushSetFiles, MediaSetTheSpacingAndTheCustomControls) {
  struct Case {
    const char* what;
    int32_t before;   // PaintMedium before
    int32_t display;  // the radio group's new value
    int32_t custom;   // PaintCustomMedium
    bool typeList;    // chosen in the custom type list instead
    int32_t medium, spacing;  // after; spacing -1: as it was (2)
  };
  const Case cases[] = {
      {"solid to clone", 0, 1, 0, false, 1, 1},
      {"clone to restore", 1, 2, 0, false, 2, 1},
      {"custom wash", 1, 3, 0, false, 3, -1},
      {"custom shade", 0, 3, 1, false, 4, -1},
      {"custom smear", 0, 3, 2, false, 5, 0},
      {"custom drag", 0, 3, 3, false, 6, 0},
      {"custom morph", 0, 3, 4, false, 7, 0},
      {"custom impression", 0, 3, 5, false, 8, -1},
      {"custom stamp", 0, 3, 7, false, 10, 0},
      {"wash to solid", 3, 0, 0, false, 0, 1},
      {"list: wash", 5, 3, 0, true, 3, 1},
      {"list: shade", 5, 3, 1, true, 4, 1},
      {"list: stamp", 3, 3, 7, true, 10, 0},
      {"list while solid is shown", 0, 0, 7, true, 0, -1},
  };
  PaintSpacing = 1;
  BrushSize = 8;
  for (const Case& c : cases) {
    PaintMedium = c.before;
    PaintDisplayMedium = c.display;
    PaintCustomMedium = c.custom;
    PointerSpacing = 2;
    PaintPreparePending = 0;
    if (c.typeList) PaintCustomMediumSelect();
    else PaintMediumSelect();
    EXPECT_EQ(PaintMedium, c.medium) << c.what;
    EXPECT_EQ(PointerSpacing, c.spacing == -1 ? 2 : c.spacing) << c.what;
    // Colour-index graphics defer the preparation.
    EXPECT_EQ(PaintPreparePending, c.typeList && c.display != 3 ? 0 : 1) << c.what;
  }
}

TEST_F(BrushSetFiles, TheGraphicsPageKeepsOnlyTheFiveGeometryMedia) {
  struct Case {
    int32_t medium, display, custom;
    int32_t medium2, display2, custom2;
  };
  const Case cases[] = {{8, 3, 5, 0, 0, 0}, {5, 3, 2, 0, 0, 0}, {4, 3, 1, 4, 3, 1},
                        {1, 1, 3, 1, 1, 0}, {2, 2, 1, 2, 2, 1}};
  for (const Case& c : cases) {
    PaintMedium = c.medium, PaintDisplayMedium = c.display, PaintCustomMedium = c.custom;
    p_checkMedium();
    EXPECT_EQ(PaintMedium, c.medium2) << c.medium;
    EXPECT_EQ(PaintDisplayMedium, c.display2) << c.medium;
    EXPECT_EQ(PaintCustomMedium, c.custom2) << c.medium;
  }
}

class BrushSelection : public BrushSetFiles {
 protected:
  void TearDown() override {
    irisgl::detail::pushEvent(LEFTCTRLKEY, 0);
    KeyboardCheckStatus();
    BrushSetFiles::TearDown();
  }
  static void ctrl(bool down) {
    irisgl::detail::pushEvent(LEFTCTRLKEY, down ? 1 : 0);
    KeyboardCheckStatus();
  }
};

TEST_F(BrushSelection, AnotherBrushKeepsTheAttributesUnlessCtrlIsHeld) {
  // The first selection loads the brush's own attributes.
  PreviousPaintBrush = -1;
  PaintBrush = 1;
  PaintSelectBrush();
  EXPECT_EQ(BrushSize, 16);
  EXPECT_EQ(BrushSizeNumeric.Value, 10);
  EXPECT_EQ(BrushColorNumeric.Value, 17);
  EXPECT_EQ(BrushRollSource, (1 + 6) % 8);
  EXPECT_EQ(EvaluateBrushRoll, BrushFunctions[BrushRollSource]) << "the loaded sources are bound";
  EXPECT_EQ(BrushPressureMap[100], 101);
  EXPECT_STREQ(PaintBrushName, "/brushes/brush1.brush");

  // Without Ctrl: the values stay, the shape and the pressure curve change.
  BrushSizeNumeric.Value = 250, BrushNoiseNumeric.Value = 3, BrushNoiseSource = 4;
  PaintBrush = 2;
  PaintSelectBrush();
  EXPECT_EQ(BrushSize, 24);
  EXPECT_EQ(BrushSizeNumeric.Value, 250);
  EXPECT_EQ(BrushPressureMap[0], 2);
  EXPECT_EQ(records_[1].value[0], 10);  // brush 1 kept its own
  EXPECT_EQ(PreviousPaintBrush, 2);

  // With Ctrl: the old brush keeps the live values, the new brush brings its own; noise is
  // neither stored nor loaded.
  BrushPressureMap[50] = 999;
  ctrl(true);
  PaintBrush = 3;
  PaintSelectBrush();
  EXPECT_EQ(records_[2].value[0], 250);
  EXPECT_EQ(records_[2].pressure[50], 999);
  EXPECT_EQ(records_[2].value[3], 23);  // noise slot untouched
  EXPECT_EQ(BrushSizeNumeric.Value, 30);
  EXPECT_EQ(BrushNoiseNumeric.Value, 3);
  EXPECT_EQ(BrushNoiseSource, 4);
  EXPECT_EQ(BrushPressureMap[50], 53);
  EXPECT_NE(BrushRollSource, (1 + 6) % 8);
  EXPECT_EQ(EvaluateBrushRoll, BrushFunctions[BrushRollSource]);
}

// Saving all sets leaves the current set's record live, and as a selection of the set leaves
// it: the brush texture side, name and pressure curve are the stored brush's and the medium
// controls show the stored medium, whatever was painted with before.
TEST_F(BrushSelection, SavingAllSetsSelectsTheCurrentSetsBrushAndMedium) {
  struct Case {
    int16_t liveBrush, storedBrush;
    int32_t liveMedium, storedMedium, display, custom;
  } cases[] = {
      {0, 2, 0, 1, 1, 0}, {3, 1, 5, 0, 0, 2}, {1, 1, 2, 6, 3, 3}, {2, 0, 7, 7, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.liveBrush) + " " + std::to_string(c.storedBrush) + " " +
                 std::to_string(c.liveMedium) + " " + std::to_string(c.storedMedium));
    makeSets(1);
    gPaintContext[0].brushType = c.storedBrush;
    gPaintContext[0].medium = c.storedMedium;
    PaintBrush = PreviousPaintBrush = c.liveBrush;
    PaintSelectBrush();
    PaintMedium = c.liveMedium;
    PaintDisplayMedium = c.liveMedium <= 2 ? c.liveMedium : 3;
    PaintCustomMedium = c.liveMedium <= 2 ? 0 : c.liveMedium - 3;
    ASSERT_EQ(BrushSize, 8 * (c.liveBrush + 1));
    char name[] = "all";
    SaveSet(name);
    EXPECT_EQ(PaintBrush, c.storedBrush);
    EXPECT_EQ(BrushSize, 8 * (c.storedBrush + 1));
    EXPECT_EQ(PaintBrushName, names_[size_t(c.storedBrush)]);
    EXPECT_EQ(BrushPressureMap[0], uint32_t(c.storedBrush));
    EXPECT_EQ(PaintMedium, c.storedMedium);
    EXPECT_EQ(PaintDisplayMedium, c.display);
    EXPECT_EQ(PaintCustomMedium, c.custom);
    EXPECT_EQ(BrushSizeNumeric.Value, gPaintContext[0].brushSize);
    EXPECT_EQ(PaintPreviousSet, 1);
  }
}

// Saving all sets when the current set's record turns on a filter setup that is not in the
// library: the five sets are whole, so the file is put in place and its stream closed before the
// selection reports the missing filter; no hidden file of the save stays beside it.
TEST_F(BrushSelection, ASaveOfAllSetsIsPutInPlaceAndClosedWhenSelectingTheSetFails) {
  keeps_.emplace_back(&FilterDirectory, sizeof FilterDirectory);
  keeps_.emplace_back(&FilterGroup, sizeof FilterGroup);
  keeps_.emplace_back(&PaintFilterGroup, sizeof PaintFilterGroup);
  std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", dir_.c_str());
  struct Case {
    const char* what;
    int32_t liveFilter;
    bool reports;
  } cases[] = {{"filter on, live and stored", 1, false}, {"filter on stored, off live", 0, true}};
  const std::string path = dir_ + "/all.set";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path.c_str());
    makeSets(1);
    gPaintContext[0].filterOn = 1;
    setName(gPaintContext[0].filterName, "Gone");  // no Gone.filter
    setName(PaintFilterName, "Gone");
    PaintFilter = c.liveFilter;
    naps_ = 0;
    const size_t before = directoryNames("/proc/self/fd").size();
    char name[] = "all";
    const auto [number, text] = reported([&] { SaveSet(name); });
    EXPECT_EQ(number != -1, c.reports) << text;
    if (c.reports) {
      EXPECT_NE(text.find("Gone"), std::string::npos) << text;
    }
    EXPECT_NE(fileText(path).find("set 5\n"), std::string::npos) << "the set file was not saved";
    EXPECT_EQ(naps_, 100);
    EXPECT_EQ(directoryNames("/proc/self/fd").size(), before) << "a descriptor of the save is left open";
    for (const std::string& n : directoryNames(dir_)) EXPECT_NE(n.rfind(".all.set.", 0), 0u) << n;
  }
}

// With set edit on, set 1 left for set 2, whose filter setup is not in the library: the
// settings now live are set 2's, so the next selection stores them into set 2, not set 1.
TEST_F(BrushSelection, ASetWhoseFilterIsMissingStillCountsAsTheSetLeft) {
  keeps_.emplace_back(&FilterDirectory, sizeof FilterDirectory);
  keeps_.emplace_back(&FilterGroup, sizeof FilterGroup);
  keeps_.emplace_back(&PaintFilterGroup, sizeof PaintFilterGroup);
  std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", dir_.c_str());
  makeSets(1);
  gPaintContext[0].filterOn = 0;
  PaintFilter = 0;
  gPaintContext[1] = gPaintContext[0];
  gPaintContext[1].brushSize = 99;
  gPaintContext[1].filterOn = 1;
  setName(gPaintContext[1].filterName, "Gone");  // no Gone.filter
  gPaintContext[2] = gPaintContext[0];
  gPaintContext[2].brushSize = 55;
  const PaintContext set1 = gPaintContext[0];
  PaintSetEditFlag = 1;

  PaintSet = 2;
  const auto [number, text] = reported([] { PaintSetSelect(); });
  EXPECT_NE(number, -1);
  EXPECT_NE(text.find("Gone"), std::string::npos) << text;
  EXPECT_EQ(BrushSizeNumeric.Value, 99);
  EXPECT_EQ(PaintPreviousSet, 2) << "the live settings belong to set 2";

  PaintSet = 3;
  PaintSetSelect();
  EXPECT_EQ(BrushSizeNumeric.Value, 55);
  EXPECT_EQ(gPaintContext[0].brushSize, set1.brushSize) << "set 1 took set 2's settings";
  EXPECT_EQ(gPaintContext[0].filterOn, set1.filterOn);
  EXPECT_STREQ(gPaintContext[0].filterName, set1.filterName);
  EXPECT_EQ(gPaintContext[1].brushSize, 99);
  EXPECT_EQ(gPaintContext[1].filterOn, 1);
}

// A set that differs from the set left only in where the brush takes its colour colours the
// dabs from its own source, not only shows it.
TEST_F(BrushSelection, ASetDifferingOnlyInItsColourSourceColoursTheBrushFromIt) {
  keeps_.emplace_back(static_cast<void*>(&EvaluateBrushColor), sizeof EvaluateBrushColor);
  const struct {
    int32_t from, to;
  } cases[] = {{7, 5}, {5, 4}, {4, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    BrushColorSource = c.from;
    p_setBrushColourTmpSource(BrushColorSource);
    PaintSet = PaintPreviousSet = 1;
    p_getPaintContext(&gPaintContext[0]);
    gPaintContext[1] = gPaintContext[0];
    gPaintContext[1].colourSource = c.to;
    SetDrawBrushFunctions();
    ASSERT_EQ(EvaluateBrushColor, ColorFunctions[c.from]);
    PaintSet = 2;
    PaintSetSelect();
    EXPECT_EQ(BrushColorSource, c.to);
    EXPECT_EQ(EvaluateBrushColor, ColorFunctions[c.to]);
  }
}

// A set file's colour source moves the colour-source row only for the current set: a skipped
// section's, or another set's, leaves the row showing the source the brush uses.
TEST_F(BrushSelection, ASetFileLeavesTheColourSourceRowOnTheSourceInUse) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"a skipped section", "set 9\nbrush_colour_source front\n"},
      {"another set's section", "set 1\nbrush_colour_source off\nset 2\nbrush_colour_source front\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BrushColorSource = 0;
    p_setBrushColourTmpSource(BrushColorSource);
    PaintSet = PaintPreviousSet = 1;
    for (int i = 0; i < PaintSets; ++i) p_getPaintContext(&gPaintContext[i]);
    const std::string path = std::string(ZELKO_TEST_TMP) + "/colour_source.set";
    std::ofstream(path, std::ios::binary) << c.text;
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(f);
    testing::internal::CaptureStderr();
    p_readSet(f);
    testing::internal::GetCapturedStderr();
    std::fclose(f);
    std::remove(path.c_str());
    PaintPreviousSet = 0;  // the load selects the current set afterwards
    PaintSetSelect();
    EXPECT_EQ(BrushColorSource, 0);
    EXPECT_EQ(BrushColorTmpSource, 0);
  }
}

TEST_F(BrushSelection, ASetSelectionReloadsOnlyWhatChanged) {
  makeSets(1);
  // Set 2 differs from set 1 in its brush size only.
  gPaintContext[1] = gPaintContext[0];
  gPaintContext[1].brushSize = 99;
  BrushSize = 8;
  PaintSet = 2;
  PaintPreparePending = 0;
  PaintSetSelect();
  EXPECT_EQ(BrushSizeNumeric.Value, 99);
  EXPECT_EQ(PaintPreviousSet, 2);
  EXPECT_EQ(PaintPreparePending, 0);  // only the brush changed: no preparation

  // The same set again does nothing.
  BrushSizeNumeric.Value = 5;
  PaintSetSelect();
  EXPECT_EQ(BrushSizeNumeric.Value, 5);

  // A medium change shows the custom controls and turns spacing off for smear.
  gPaintContext[2] = gPaintContext[1];
  gPaintContext[2].medium = 5;
  PointerSpacing = 1;
  PaintSet = 3;
  PaintSetSelect();
  EXPECT_EQ(PaintMedium, 5);
  EXPECT_EQ(PaintDisplayMedium, 3);
  EXPECT_EQ(PaintCustomMedium, 2);
  EXPECT_EQ(PointerSpacing, 0);
  EXPECT_EQ(PaintPreparePending, 1);

  // With Ctrl nothing loads: the live settings now count as set 4's.
  ctrl(true);
  BrushSizeNumeric.Value = 6;
  PaintSet = 4;
  PaintSetSelect();
  EXPECT_EQ(BrushSizeNumeric.Value, 6);
  EXPECT_EQ(PaintPreviousSet, 4);
  ctrl(false);

  // With set edit on the live settings go back into the set left.
  PaintSetEditFlag = 1;
  BrushSizeNumeric.Value = 7;
  PaintSet = 1;
  PaintSetSelect();
  EXPECT_EQ(gPaintContext[3].brushSize, 7);
  EXPECT_EQ(BrushSizeNumeric.Value, gPaintContext[0].brushSize);

  // Turning set edit off stores the live settings into the current set.
  BrushSizeNumeric.Value = 8;
  PaintSetEditFlag = 0;
  PaintSetEdit();
  EXPECT_EQ(gPaintContext[0].brushSize, 8);
}

}  // namespace

namespace {

// The brush texture drawn on a quad of the brush's size: every pixel shows the brush value
// as alpha over the constant intensity 255.
class BrushTexture : public brushset_test::BrushState {
 protected:
  void TearDown() override {
    if (gid_ > 0) winclose(gid_);
    BrushState::TearDown();
  }
  // The pixels of a quad of side x side drawn in white with the brush texture on a black
  // front buffer, read back.
  static std::vector<uint32_t> texturedQuad(int side) {
    ortho2(0, float(side), 0, float(side));
    frontbuffer(TRUE);
    backbuffer(FALSE);
    cpack(0);
    clear();
    texbind(TX_TEXTURE_0, PaintBrushTexture);
    cpack(0xFFFFFFFF);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bgnpolygon();
    for (const auto& c : corners) {
      const float v[2] = {c[0] * float(side), c[1] * float(side)};
      t2f(c);
      v2f(v);
    }
    endpolygon();
    texbind(TX_TEXTURE_0, 0);
    std::vector<uint32_t> raw(size_t(side) * size_t(side));
    readsource(SRC_FRONT);
    lrectread(0, 0, Screencoord(side - 1), Screencoord(side - 1), raw.data());
    return raw;
  }
  int32_t gid_ = 0;
};

TEST_F(BrushTexture, AQuadWithTheBrushTextureReadsBackTheBrushAsAlpha) {
  constexpr int Side = 16;  // brush 1
  gid_ = OffscreenWindowOpen(Side, Side, "brush texture");
  ASSERT_GT(gid_, 0);
  GraphicsRGB = 1;
  PaintBrush = 1;
  setupBrushTexture();
  ASSERT_EQ(BrushSize, Side);
  const std::vector<uint32_t> raw = texturedQuad(Side);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&raw[size_t(y) * Side + x]);
      ASSERT_EQ(p[0], (x + y + 1) & 0xff) << x << " " << y;  // alpha: the brush
      ASSERT_EQ(p[1], 255) << x << " " << y;
      ASSERT_EQ(p[2], 255) << x << " " << y;
      ASSERT_EQ(p[3], 255) << x << " " << y;
    }
}

// A brush without pixels (side 0 read from a file, or a side past the 16-bit icon width) is
// selected after brush 1: its texture is transparent, not brush 1's picture.
TEST_F(BrushTexture, ABrushWithoutPixelsLaysNothing) {
  constexpr int Side = 16;
  gid_ = OffscreenWindowOpen(Side, Side, "empty brush");
  ASSERT_GT(gid_, 0);
  GraphicsRGB = 1;
  // The alpha of a quad of Side x Side drawn with the brush texture.
  const auto quadAlpha = [] {
    std::vector<int> alpha;
    for (uint32_t v : texturedQuad(Side)) alpha.push_back(reinterpret_cast<const uint8_t*>(&v)[0]);
    return alpha;
  };
  const std::string path = std::string(ZELKO_TEST_TMP) + "/empty.brush";
  const struct {
    const char* what;
    std::function<void()> makeBrush2;
  } cases[] = {
      {"side 0 from a file",
       [&] {
         BrushRecord r{};
         uint8_t header[BrushFileHeaderBytes];
         BrushFileHeaderEncode(r, 0, header);
         std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
         icons_[2].name = p_strdup("brush2");
         icons_[2].pixels = nullptr;
         PaintBrushFileRead(path.c_str(), 2, false);
       }},
      {"side 32768", [&] { icons_[2].width = icons_[2].height = int16_t(-32768); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    installBrushes();
    PaintBrush = 1;
    PreviousPaintBrush = 1;
    PaintSelectBrush();
    ASSERT_EQ(quadAlpha()[Side + 1], 3);  // brush 1's pixel (1, 1)
    c.makeBrush2();
    PaintBrush = 2;
    PaintSelectBrush();
    EXPECT_LE(BrushSize, 0);
    const std::vector<int> alpha = quadAlpha();
    EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0), Side * Side);
    if (icons_[2].pixels != pixels_[2].data()) {
      p_free(&icons_[2].name);
      p_free(&icons_[2].pixels);
    }
  }
}

// A brush file's attribute values (slots: size, rate, pressure, noise, jitter, direction, roll,
// colour) go into the controls within their limits on the first selection, and the record keeps
// them as read; a coverage dab at the largest size stays inside its 16-bit rectangles.
TEST_F(BrushTexture, ABrushFilesValuesAreTakenWithinTheControlsLimits) {
  gid_ = OffscreenWindowOpen(64, 64, "brush values");
  ASSERT_GT(gid_, 0);
  NumericRecord* const controls[BrushAttributes] = {
      &BrushSizeNumeric,  &BrushRateNumeric,      &BrushPressureNumeric, nullptr,
      &BrushJitterNumeric, &BrushDirectionNumeric, &BrushRollNumeric,     &BrushColorNumeric};
  struct Case {
    int16_t stored[BrushAttributes], loaded[BrushAttributes];
  } cases[] = {
      {{30000, -40, 9000, 0, 30000, 101, -1, 5000}, {512, 1, 100, 0, 100, 100, 0, 100}},
      {{0, 500, -1, 0, -1, 50, 100, 0}, {1, 100, 0, 0, 0, 50, 100, 0}},
      {{-5, 1, 0, 0, 0, 0, 0, -32768}, {1, 1, 0, 0, 0, 0, 0, 0}},
      {{512, 100, 100, 0, 100, 100, 100, 100}, {512, 100, 100, 0, 100, 100, 100, 100}},
  };
  const std::string path = std::string(ZELKO_TEST_TMP) + "/values.brush";
  IconRecord& icon = icons_[0];
  icon.name = p_strdup("brush0");
  icon.pixels = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored[0]);
    BrushRecord r{};
    for (int i = 0; i < BrushAttributes; ++i) r.value[i] = c.stored[i], r.source[i] = 1;
    uint8_t header[BrushFileHeaderBytes];
    BrushFileHeaderEncode(r, 8, header);
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(header), sizeof header);
      out << std::string(64, '\x80');
    }
    PaintBrushFileRead(path.c_str(), 0, false);
    PaintBrush = 0;
    PreviousPaintBrush = -1;  // the first selection loads the brush's attributes
    PaintSelectBrush();
    for (int i = 0; i < BrushAttributes; ++i) {
      EXPECT_EQ(records_[0].value[i], c.stored[i]) << "slot " << i;
      if (controls[i]) {
        EXPECT_EQ(controls[i]->Value, c.loaded[i]) << "slot " << i;
      }
    }
    PointerSubX = PointerSubY = 128;
    DrawBrush(0, 1);
    EXPECT_EQ(DrawBrushSize, float(c.loaded[0]));
  }
  p_free(&icon.name);
  p_free(&icon.pixels);
}

}  // namespace

namespace {

TEST_F(BrushSetFiles, AChosenFilterIsLoadedOnlyWhileTheFilterIsOn) {
  keeps_.emplace_back(&FilterGroup, sizeof FilterGroup);
  keeps_.emplace_back(&PaintFilterGroup, sizeof PaintFilterGroup);
  keeps_.emplace_back(&FilterDirectory, sizeof FilterDirectory);
  std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", dir_.c_str());
  FilterGroup.filter[0].gain = 42.5f;
  FilterGroup.filter[0].size = 5;
  FILE* f = std::fopen((dir_ + "/Sharp.filter").c_str(), "w");
  ASSERT_NE(f, nullptr);
  FilterWriteText(f, "Sharp");
  std::fclose(f);
  PaintFilterGroup.filter[0].gain = 1.0f;

  PaintFilter = 0;
  char name[] = "Sharp";
  PaintFilterChosen(name);
  EXPECT_STREQ(PaintFilterName, "Sharp");
  EXPECT_STREQ(PaintLibraryFilterName, "Sharp");
  EXPECT_EQ(PaintFilterGroup.filter[0].gain, 1.0f);  // off: the name only

  PaintFilter = 1;
  PaintPreparePending = 0;
  PaintFilterToggle();
  EXPECT_EQ(PaintFilterGroup.filter[0].gain, 42.5f);
  EXPECT_EQ(PaintFilterGroup.filter[0].size, 5);
  EXPECT_EQ(PaintPreparePending, 1);

  // On, a chosen file that is not there is reported with its path.
  char missing[] = "Gone";
  const auto [number, text] = reported([&] { PaintFilterChosen(missing); });
  EXPECT_NE(number, -1);
  EXPECT_NE(text.find("Gone"), std::string::npos) << text;
}

}  // namespace
