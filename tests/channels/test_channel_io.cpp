/*
 * Exercises reading and writing channel trees, both as versioned text files and as plain tables of
 * sampled rows. Most cases build the same small Keyer tree, put keys on its leaves through AddKey,
 * then save it or write hand-made text with WriteText, read that into a tree and check fields, key
 * counts and interpolated values. Failure cases also pin what a refused read or write leaves
 * behind, in the tree and on disk. Files go through TempPath under one shared directory, so each
 * test keeps to file names of its own. The indent offset is state that outlives a call, so a test
 * that changes it sets it back.
 */
#include "channels/channel_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "channels/chIO.h"

namespace {

// Tests share this directory, so a new test needs a name that no other test writes; a reused name
// could mix their results when they run side by side.
std::string TempPath(const std::string& name) { return std::string(ZELKO_TEST_TMP) + "/" + name; }

// Binary mode keeps each byte as it is on disk, which the exact text comparisons need. A file that
// can't be opened gives an empty string rather than a failure, so callers that must tell the two
// apart need their own check.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file, so a reader called next sees the whole text. An existing file is truncated, and embedded
  // NUL bytes are kept because the string's length decides how much is written.
  std::ofstream(path, std::ios::binary) << text;
}

// Keyer
//   Gain
//   Colour
//     Red
//     Green
//   Blur
//   Softness
struct Keyer {
  // Members are initialised in the order they are declared, so root has to stay first and colour
  // has to come before red and green. The order of the Add calls also gives the order of the
  // leaves, Gain, Red, Green, Blur, Softness, on which the tests of blocks matched by turn rely.
  ChannelStruct* root = ChAllocate("Keyer");
  ChannelStruct* gain = Add("Gain", root);
  ChannelStruct* colour = Add("Colour", root);
  ChannelStruct* red = Add("Red", colour);
  ChannelStruct* green = Add("Green", colour);
  ChannelStruct* blur = Add("Blur", root);
  ChannelStruct* softness = Add("Softness", root);
  // The returned pointer is a plain handle into the tree. Once the father is set, the new channel
  // is disposed of with the root, so callers don't free it.
  static ChannelStruct* Add(const char* name, ChannelStruct* father) {
    ChannelStruct* c = ChAllocate(name);
    ChSetFather(c, father);
    return c;
  }
  // One disposal through the root stands for the whole tree. The other members point into that
  // tree and must not be used or disposed of after it.
  ~Keyer() { ChDispose(&root); }
};

// Sets the current value first because ChKey takes no value of its own: it keys the one the
// channel holds. The channel is therefore left at the value of the last key added, which is why a
// written Gain with keys 1 and 2 shows "Value 2". The result points into the keys array, so
// callers finish with it before keying the same channel again.
ChKeyStruct* AddKey(ChannelStruct* c, float frame, float value) {
  c->value = value;
  ChKey(c, frame, 1);
  return &c->keys[c->lastModifiedKey];
}

TEST(ChannelFiles, WrittenFilesReadBackToEqualChannels) {
  Keyer written;
  AddKey(written.gain, 0, 1.5f);
  // The middle key carries the manual, broken slopes and the frame lock, while the last key
  // carries the other two locks. Each flag is thus set on one key and clear on another, so a flag
  // that is dropped or put on the wrong key shows up.
  ChKeyStruct* k = AddKey(written.gain, 12, -3.25f);
  k->rightAutomaticSlope = 0;
  k->rightSlope = 0.125f;
  k->leftAutomaticSlope = 0;
  k->leftSlope = -2;
  k->breakSlope = 1;
  k->frameLock = 1;
  k = AddKey(written.gain, 30, 4);
  k->valueLock = 1;
  k->deleteLock = 1;
  ChSetExtrapType(written.gain, ChExtrapLinear);
  // Set after the keys, so the current value 0.5 differs from the last key's 4. A reader that took
  // the value from the keys instead of from the file would fail the value check below.
  written.gain->value = 0.5f;
  AddKey(written.red, 1, 10);
  AddKey(written.red, 5, 20);
  ChSetInterpType(written.red, ChInterpLinear);
  ChSetExtrapType(written.red, ChExtrapCycle);
  AddKey(written.green, 7, 100);
  ChSetInterpType(written.green, ChInterpConstant);
  written.blur->value = 2;
  const std::string path = TempPath("roundtrip.channels");
  ASSERT_EQ(ChSaveAscii(path.c_str(), written.root), 1);

  Keyer read;
  AddKey(read.softness, 3, 3);  // contents that the read must replace
  // Gives the reading tree a default that the written tree lacks. Blur must still come back as 2,
  // and the trees must still compare equal although their defaults differ.
  read.blur->defaultValue = 9;
  ASSERT_EQ(ChReadAscii(path.c_str(), read.root), 1);
  EXPECT_EQ(ChCompareChannels(written.root, read.root), 1);
  struct Leaf {
    ChannelStruct *w, *r;
  } leaves[] = {{written.gain, read.gain}, {written.red, read.red}, {written.green, read.green},
                {written.blur, read.blur}, {written.softness, read.softness}};
  // Goes beyond ChCompareChannels by checking types, values, locks and the resulting curve leaf by
  // leaf. The sizes are asserted before the keys are indexed, so a short read ends the test
  // instead of running past the array.
  for (const Leaf& l : leaves) {
    EXPECT_EQ(l.r->interpType, l.w->interpType) << l.w->name;
    EXPECT_EQ(l.r->extrapType, l.w->extrapType) << l.w->name;
    EXPECT_EQ(l.r->value, l.w->value) << l.w->name;
    ASSERT_EQ(l.r->size, l.w->size) << l.w->name;
    for (int32_t i = 0; i < l.r->size; ++i) {
      EXPECT_EQ(l.r->keys[i].frameLock, l.w->keys[i].frameLock) << l.w->name << i;
      EXPECT_EQ(l.r->keys[i].valueLock, l.w->keys[i].valueLock) << l.w->name << i;
      EXPECT_EQ(l.r->keys[i].deleteLock, l.w->keys[i].deleteLock) << l.w->name << i;
    }
    // Runs from -5 to 39.25, past both ends of the keys (the last is at frame 30), so the
    // extrapolation before and after them is compared as well as the curve between. Steps of 0.75
    // are exact in float, so the loop takes the same 60 samples each time.
    for (float f = -5; f < 40; f += 0.75f) {
      EXPECT_FLOAT_EQ(ChGetInterpolatedValue(l.r, f), ChGetInterpolatedValue(l.w, f)) << l.w->name << f;
    }
  }
  float version = 0;
  EXPECT_EQ(ChReadVersionAscii(path.c_str(), &version), 1);
  EXPECT_EQ(version, 1.4f);
}

TEST(ChannelFiles, WriterTextForEachKind) {
  Keyer k;
  AddKey(k.gain, 0, 1);
  AddKey(k.gain, 10, 2);
  ChGetInterpolatedValue(k.gain, 5);  // automatic slopes computed: still not written
  // Red gets a slope and is then made linear. The expected text has no slope line for it, since a
  // linear channel's slopes are left out.
  AddKey(k.red, 0, 1)->rightSlope = 3;
  ChSetInterpType(k.red, ChInterpLinear);
  k.green->value = 0.5f;
  ChSetExtrapType(k.green, ChExtrapCycle);
  char* data = nullptr;
  size_t size = 0;
  // The buffer and its size are dependable once the stream is flushed or closed, hence the fclose
  // before the string is built. The buffer belongs to the caller and is released with free, after
  // which the same two variables serve the next stream.
  FILE* f = open_memstream(&data, &size);
  // The offset adds one tab to each line written until it is changed again. It is put back to 0
  // before Gain is written, as it would otherwise shift that text and the output of later saves.
  ChSetIndentOffset(1);
  EXPECT_EQ(ChSaveGroupAscii(f, k.colour), 1);
  ChSetIndentOffset(0);
  EXPECT_EQ(ChSaveGroupAscii(f, k.gain), 1);
  std::fclose(f);
  std::string text(data, size);
  std::free(data);
  // Colour is written as a block for each of its leaves under their plain names, then one
  // ChannelEnd; Gain, a leaf, is written as a group of one. What matches a freshly reset channel
  // has no line: hermite interpolation, constant extrapolation and, for Green, a key count. Green
  // shows its value and no Size because it has no keys.
  EXPECT_EQ(text,
            "\tChannel Red\n"
            "\t\tInterpolation linear\n"
            "\t\tValue 1\n"
            "\t\tSize 1\n"
            "\t\tKey 0\n"
            "\t\t\tFrame 0\n"
            "\t\t\tValue 1\n"
            "\t\t\tEnd\n"
            "\t\tEnd\n"
            "\tChannel Green\n"
            "\t\tExtrapolation cycle\n"
            "\t\tValue 0.5\n"
            "\t\tEnd\n"
            "\tChannelEnd\n"
            "Channel Gain\n"
            "\tValue 2\n"
            "\tSize 2\n"
            "\tKey 0\n"
            "\t\tFrame 0\n"
            "\t\tValue 1\n"
            "\t\tEnd\n"
            "\tKey 1\n"
            "\t\tFrame 10\n"
            "\t\tValue 2\n"
            "\t\tEnd\n"
            "\tEnd\n"
            "ChannelEnd\n");

  // Every field of a hermite key, in the order the readers of other programs expect.
  ChannelStruct* full = ChAllocate("Full");
  // The frame has seven digits and the file keeps six, so 1234567 is written as 1.23457e+06.
  // Frames this large do not survive a save exactly.
  ChKeyStruct* key = AddKey(full, 1234567, -0.125f);
  key->frameLock = key->valueLock = key->deleteLock = 1;
  key->rightSlope = 0.1f;
  key->leftSlope = -1e-7f;
  key->rightAutomaticSlope = key->leftAutomaticSlope = 0;
  key->breakSlope = 1;
  // Makes the default equal to the value. The expected text still holds "Value -0.125", so a value
  // is not left out just because it matches the channel's default, and the default itself has no
  // line.
  full->defaultValue = -0.125f;
  f = open_memstream(&data, &size);
  EXPECT_EQ(ChSaveGroupAscii(f, full), 1);
  std::fclose(f);
  EXPECT_EQ(std::string(data, size),
            "Channel Full\n"
            "\tValue -0.125\n"
            "\tSize 1\n"
            "\tKey 0\n"
            "\t\tFrame 1.23457e+06\n"
            "\t\tValue -0.125\n"
            "\t\tFrameLock yes\n"
            "\t\tValueLock yes\n"
            "\t\tDeleteLock yes\n"
            "\t\tRightSlope 0.1\n"
            "\t\tLeftSlope -1e-07\n"
            "\t\tRightAutomaticSlope no\n"
            "\t\tLeftAutomaticSlope no\n"
            "\t\tBreakSlope yes\n"
            "\t\tEnd\n"
            "\tEnd\n"
            "ChannelEnd\n");
  std::free(data);
  ChDispose(&full);

  const std::string path = TempPath("header.channels");
  ASSERT_EQ(ChSaveAscii(path.c_str(), k.blur), 1);
  std::string file = ReadText(path);
  // Makes sure the text reaches past offset 60, because substr throws when its start lies beyond
  // the end of the string.
  ASSERT_GT(file.size(), 62u);
  // The two header lines up to the date take 23 + 13 = 36 characters. The 24 characters of the
  // date change from run to run, so they are skipped and the comparison goes on at 36 + 24 = 60.
  EXPECT_EQ(file.substr(0, 36), "ChannelFileVersion 1.4\nCreationDate ");
  EXPECT_EQ(file.substr(36 + 24), "\n\nChannel Blur\n\tEnd\nChannelEnd\n") << "date, then an empty line";
}

TEST(ChannelFiles, FixtureWithEveryKeyKind) {
  Keyer k;
  // Softness is expected to end without keys at this default, 0.3. The key put on Blur below must
  // be gone after the read, as the table expects a size of 0 there.
  k.softness->defaultValue = 0.3f;
  AddKey(k.blur, 4, 4);
  const std::string path = std::string(ZELKO_SOURCE_DIR) + "/tests/channels/fixtures/keyer.channels";
  ASSERT_EQ(ChReadAscii(path.c_str(), k.root), 1);

  // Columns follow the fields: leaf, index, frame, value, right and left slope, then the flags.
  // Gain's key 1, for instance, sits at frame 10 with value 3, leaves with slope -0.25, arrives
  // with slope 2, has both slopes manual and is broken.
  struct KeyCase {
    ChannelStruct* leaf;
    int32_t index;
    float frame, value, right, left;
    int32_t autoRight, autoLeft, broken, frameLock, valueLock, deleteLock;
  } keys[] = {
      {k.green, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0},
      {k.green, 1, 11, 1, 0, 0, 1, 1, 0, 0, 1, 1},
      {k.gain, 0, 0, 1, 0.5f, 0, 0, 1, 0, 0, 0, 0},
      {k.gain, 1, 10, 3, -0.25f, 2, 0, 0, 1, 0, 0, 0},
      {k.gain, 2, 20, 2, 0, 0, 1, 1, 0, 0, 0, 0},
      {k.red, 0, 0, 5, 0, 0, 1, 1, 0, 0, 0, 0},
      {k.red, 1, 8, 7, 0, 0, 1, 1, 0, 0, 0, 0},
  };
  // Runs before any curve is sampled. An evaluation works out automatic slopes, while this table
  // expects the slopes of automatic keys to be 0, as the read left them.
  for (const KeyCase& c : keys) {
    const ChKeyStruct* key = ChGetKeyFromIndex(c.leaf, c.index);
    ASSERT_NE(key, nullptr) << c.leaf->name << c.index;
    EXPECT_EQ(key->frame, c.frame) << c.leaf->name << c.index;
    EXPECT_EQ(key->value, c.value) << c.leaf->name << c.index;
    EXPECT_EQ(key->rightSlope, c.right) << c.leaf->name << c.index;
    EXPECT_EQ(key->leftSlope, c.left) << c.leaf->name << c.index;
    EXPECT_EQ(key->rightAutomaticSlope, c.autoRight) << c.leaf->name << c.index;
    EXPECT_EQ(key->leftAutomaticSlope, c.autoLeft) << c.leaf->name << c.index;
    EXPECT_EQ(key->breakSlope, c.broken) << c.leaf->name << c.index;
    EXPECT_EQ(key->frameLock, c.frameLock) << c.leaf->name << c.index;
    EXPECT_EQ(key->valueLock, c.valueLock) << c.leaf->name << c.index;
    EXPECT_EQ(key->deleteLock, c.deleteLock) << c.leaf->name << c.index;
  }
  // The samples follow from the keys. Green is linear from 0 at frame 1 to 1 at frame 11 and
  // repeats every 10 frames, so 16 and -4 both land on 6 and give 0.5. Gain at 5 is the hermite
  // midpoint, (1 + 3) / 2 + (0.5 - 2) * 10 / 8 = 0.125; at 15 it is (3 + 2) / 2 + (-0.25 - 0) * 10
  // / 8 = 2.1875. At -4 it runs on along the first slope: 1 - 4 * 0.5 = -1.
  struct LeafCase {
    ChannelStruct* leaf;
    int32_t size, interp, extrap;
    float value;
    std::vector<std::pair<float, float>> samples;
  } leaves[] = {
      {k.green, 2, ChInterpLinear, ChExtrapCycle, 0.25f, {{6, 0.5f}, {16, 0.5f}, {-4, 0.5f}}},
      // Gain: leaves key 0 with 0.5, arrives at the broken key 1 with its left slope 2.
      {k.gain, 3, ChInterpHermite, ChExtrapLinear, 2, {{-4, -1}, {5, 0.125f}, {15, 2.1875f}, {25, 2}}},
      {k.red, 2, ChInterpConstant, ChExtrapConstant, 5, {{4, 5}, {8, 7}, {-1, 5}}},
      {k.blur, 0, ChInterpHermite, ChExtrapConstant, 0.75f, {{3, 0.75f}}},
      {k.softness, 0, ChInterpHermite, ChExtrapConstant, 0.3f, {}},
  };
  for (const LeafCase& c : leaves) {
    EXPECT_EQ(c.leaf->size, c.size) << c.leaf->name;
    EXPECT_EQ(c.leaf->interpType, c.interp) << c.leaf->name;
    EXPECT_EQ(c.leaf->extrapType, c.extrap) << c.leaf->name;
    EXPECT_EQ(c.leaf->value, c.value) << c.leaf->name;
    for (auto [frame, value] : c.samples) {
      EXPECT_NEAR(ChGetInterpolatedValue(c.leaf, frame), value, 1e-5) << c.leaf->name << " at " << frame;
    }
  }
}

TEST(ChannelFiles, BlocksAreMatchedByNameThenByTurn) {
  // Green is third among the leaves but comes first in the text, so it must be found by name. No
  // leaf is called Missing; as the second block it falls to the second leaf, Red. With a selected
  // read the leaves taking turns are Gain and Softness, so the same block falls to Softness.
  const std::string text =
      "ChannelFileVersion 1.4\n"
      "Channel Green\n\tValue 1\n\tEnd\n"
      "Channel Missing\n\tValue 2\n\tEnd\n"
      "ChannelEnd\n";
  const std::string path = TempPath("partial.channels");
  WriteText(path, text);
  Keyer k;
  // Selection has no effect on the plain read that follows; it matters for ChReadAsciiSelected
  // further down.
  k.softness->selected = 1;
  k.gain->selected = 1;
  AddKey(k.blur, 1, 1);
  ASSERT_EQ(ChReadAscii(path.c_str(), k.root), 1);
  EXPECT_EQ(k.green->value, 1.0f) << "found by its plain name";
  EXPECT_EQ(k.red->value, 2.0f) << "the leaf whose turn it was";
  EXPECT_EQ(k.blur->size, 0) << "leaves after ChannelEnd are left reset";

  // Gives Gain something to lose. Its turn comes with the first block, which goes to Green by
  // name, so Gain gets no block and the 0 expected below shows the reset.
  k.gain->value = 5;
  ASSERT_EQ(ChReadAsciiSelected(path.c_str(), k.root), 1);
  EXPECT_EQ(k.green->value, 1.0f);
  EXPECT_EQ(k.softness->value, 2.0f) << "only selected leaves take turns";
  EXPECT_EQ(k.gain->value, 0.0f);
  EXPECT_EQ(k.red->value, 0.0f) << "the whole group is reset";

  // A channel read alone takes its name as an ordinary word.
  FILE* f = fmemopen(const_cast<char*>("Channel Softness Value 4 End"), 28, "r");
  // The block is named Softness but is read into Gain: the channel passed in decides where it
  // goes, and the name is read past. The text is on one line without a final newline, so words and
  // not line ends separate the parts.
  EXPECT_EQ(ChReadOneAscii(f, k.gain), 1);
  EXPECT_EQ(k.gain->value, 4.0f);
  std::fclose(f);
}

// A channel's value read from a file is held to the range the channel clips to, as the same
// value set by hand is; a channel that clips nothing keeps what the file says.
TEST(ChannelFiles, AReadValueIsClippedAsASetValueIs) {
  // `want` is the value that both the file read and the direct set must give. With Gain held to
  // 0..100, 1e+30 becomes 100 and -0.5 becomes 0, while the row without clipping keeps 1e30.
  struct Case {
    const char* block;
    const char* value;
    bool clipGain, clipColour;
    float want;
  } cases[] = {
      {"Gain", "50", true, false, 50},
      {"Gain", "1e+30", true, false, 100},
      {"Gain", "-1e+30", true, false, 0},
      {"Gain", "-0.5", true, false, 0},
      {"Gain", "1e+30", false, false, 1e30f},
      {"Colour/Red", "20000", false, true, 1},  // the group's range holds for its leaves
  };
  const std::string path = TempPath("clipped.channels");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.block) + " " + c.value);
    Keyer read, typed;
    // Both trees get the same ranges, and before any value arrives, since clipping applies as the
    // value is set. The loop goes over pointers because a copied Keyer would share its root and
    // dispose of it a second time.
    for (Keyer* k : {&read, &typed}) {
      if (c.clipGain) ChSetValueClipping(k->gain, 1, 0, 100);
      if (c.clipColour) ChSetValueClipping(k->colour, 1, -1, 1);
    }
    WriteText(path, std::string("ChannelFileVersion 1.4\nChannel ") + c.block + "\n\tValue " + c.value +
                        "\n\tEnd\nChannelEnd\n");
    ASSERT_EQ(ChReadAscii(path.c_str(), read.root), 1);
    // A full name leads through the groups below the root, so "Colour/Red" reaches the leaf while
    // "Gain" is a direct child. The same string names the block in the file and the leaf in the
    // tree.
    ChannelStruct* leaf = ChGetFromFullName(read.root, c.block);
    ChannelStruct* twin = ChGetFromFullName(typed.root, c.block);
    ASSERT_NE(leaf, nullptr);
    ChSetValue(twin, std::strtof(c.value, nullptr));
    // The first check pins the number and the second pins the agreement of the two paths. With the
    // second alone, both paths could be wrong in the same way and still pass.
    EXPECT_EQ(leaf->value, c.want);
    EXPECT_EQ(leaf->value, twin->value);
  }
}

TEST(ChannelFiles, KeyFieldsNotWrittenTakeFreshValues) {
  const std::string path = TempPath("sparse.channels");
  // Key 0 lacks a Value, and key 1 turns off its automatic right slope without giving a slope. The
  // text also stops after the block's End with no ChannelEnd, and the read is still expected to
  // succeed.
  WriteText(path, "ChannelFileVersion 1.4\nChannel Gain\n\tSize 2\n\tKey 0\n\t\tFrame 3\n\t\tEnd\n"
                  "\tKey 1\n\t\tFrame 8\n\t\tValue 2\n\t\tRightAutomaticSlope no\n\t\tEnd\n\tEnd\n");
  ChannelStruct* gain = ChAllocate("Gain");
  // Linear is set beforehand so that the hermite type expected after the read must come from the
  // reset, not from what the channel already had.
  gain->interpType = ChInterpLinear;
  ASSERT_EQ(ChReadAscii(path.c_str(), gain), 1);
  ASSERT_EQ(gain->size, 2);
  EXPECT_EQ(gain->keys[0].value, 0.0f) << "a key without Value keeps 0";
  EXPECT_EQ(gain->keys[1].rightAutomaticSlope, 0);
  EXPECT_EQ(gain->keys[1].rightSlope, 0.0f) << "a manual right slope of 0";
  EXPECT_EQ(gain->keys[1].leftAutomaticSlope, 1);
  EXPECT_EQ(gain->interpType, ChInterpHermite) << "types not written read as a reset gives them";
  ChDispose(&gain);
}

TEST(ChannelFiles, MalformedAndHostileFilesFailCleanly) {
  const std::string head = "ChannelFileVersion 1.4\nChannel Gain\n";
  const std::string key = "\tKey 0\n\t\tFrame 1\n\t\tValue 2\n\t\tEnd\n";
  // gainKeys tells how far a read got. Gain starts each case with one key. If the version line is
  // missing or unreadable, the tree is left alone and the count stays 1. Once the version is
  // accepted the tree is reset, so a block that fails later leaves 0. A negative count is no
  // failure: it reads as a channel without keys.
  struct Case {
    const char* name;
    std::string text;
    int32_t result;
    int32_t gainKeys;
  } cases[] = {
      {"huge key count", head + "\tSize 2000000000\n" + key + "\tEnd\nChannelEnd\n", 0, 0},
      {"key count beyond int", head + "\tSize 99999999999999\n" + key + "\tEnd\n", 0, 0},
      {"fewer key blocks than the count", head + "\tSize 3\n" + key, 0, 0},
      {"count without key blocks", head + "\tSize 2\n\tEnd\n", 0, 0},
      {"second count in one block", head + "\tSize 1\n" + key + "\tSize 1\n" + key + "\tEnd\n", 0, 0},
      {"negative count", head + "\tSize -5\n\tEnd\nChannelEnd\n", 1, 0},
      {"frame that is no number", head + "\tSize 1\n\tKey 0\n\t\tFrame nan\n\t\tEnd\n\tEnd\n", 0, 0},
      {"infinite frame", head + "\tSize 1\n\tKey 0\n\t\tFrame 1e99\n\t\tEnd\n\tEnd\n", 0, 0},
      {"key value that is no number", head + "\tSize 1\n\tKey 0\n\t\tFrame 1\n\t\tValue nan\n\t\tEnd\n\tEnd\n", 0, 0},
      {"channel value that is no number", head + "\tValue nan\n\tEnd\nChannelEnd\n", 0, 0},
      {"key value beyond the float range", head + "\tSize 1\n\tKey 0\n\t\tFrame 1\n\t\tValue 1e39\n\t\tEnd\n\tEnd\n", 0, 0},
      {"infinite slope", head + "\tSize 1\n\tKey 0\n\t\tFrame 1\n\t\tRightSlope -inf\n\t\tEnd\n\tEnd\n", 0, 0},
      {"infinite channel value", head + "\tValue inf\n\tEnd\nChannelEnd\n", 0, 0},
      {"argument missing", head + "\tValue", 0, 0},
      {"key argument missing", head + "\tSize 1\n\tKey 0\n\t\tFrame", 0, 0},
      {"name far too long", "ChannelFileVersion 1.4\nChannel " + std::string(5000, 'n') + "\n" + "\tSize 1\n" + key + "\tEnd\n", 0, 0},
      {"name of 300 characters", "ChannelFileVersion 1.4\nChannel " + std::string(300, 'n') + "\n" + "\tSize 1\n" + key + "\tEnd\n", 0, 0},
      {"no version line", "Channel Gain\n\tSize 1\n" + key + "\tEnd\n", 0, 1},
      {"empty file", "", 0, 1},
      {"garbage", std::string("\x01\xff\x00 Size Key End \"\"\" &&& \x7f", 24), 0, 1},
      {"keys out of order are sorted",
       head + "\tSize 2\n\tKey 0\n\t\tFrame 9\n\t\tEnd\n" + key + "\tEnd\nChannelEnd\n", 1, 2},
  };
  const std::string path = TempPath("hostile.channels");
  for (const Case& c : cases) {
    WriteText(path, c.text);
    Keyer k;
    AddKey(k.gain, 50, 1);
    EXPECT_EQ(ChReadAscii(path.c_str(), k.root), c.result) << c.name;
    EXPECT_EQ(k.gain->size, c.gainKeys) << c.name;
    for (int32_t i = 1; i < k.gain->size; ++i) {
      // Strictly increasing, which suits the one row that leaves two keys: frames 9 and 1 in the
      // file must end up as 1, then 9.
      EXPECT_LT(k.gain->keys[i - 1].frame, k.gain->keys[i].frame) << c.name;
    }
  }
  EXPECT_EQ(ChReadAscii(TempPath("does-not-exist").c_str(), nullptr), 0);
  Keyer k;
  // This Linux device opens normally and fails each write for lack of space. Output this short
  // usually sits in a buffer until it is flushed or closed, so a saver has to check those steps
  // too before it reports success.
  EXPECT_EQ(ChSaveAscii("/dev/full", k.root), 0) << "a full disk is no saved file";
  // A link planted at the name is not written through.
  const std::string target = TempPath("target"), link = TempPath("planted.channels");
  // Clears a link left by an earlier run, because symlink fails when the name already exists.
  std::remove(link.c_str());
  { std::ofstream(target) << "kept"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Two things are required: the save reports failure, and the file behind the link still holds
  // its old text, so it was not even truncated.
  EXPECT_EQ(ChSaveAscii(link.c_str(), k.root), 0);
  EXPECT_EQ(ReadText(target), "kept");
  EXPECT_EQ(ChSaveAscii(TempPath("no-such-dir/x.channels").c_str(), k.root), 0);
  float version;
  EXPECT_EQ(ChReadVersionAscii(TempPath("does-not-exist").c_str(), &version), 0);
}

// A key count above the keys its block holds fails the block where the keys run out (the
// block's "End", the next block or the group's end) and makes up no key; the blocks after it
// read as written and the group ends at its own end. So does a count below the keys held: the
// keys beyond the count are read past, and the block fails at its end.
TEST(ChannelFiles, AKeyCountOtherThanTheKeysHeldFailsItsBlock) {
  const std::string keys = "\tKey 0\n\t\tFrame 1\n\t\tValue 1\n\t\tEnd\n\tKey 1\n\t\tFrame 2\n\t\tValue 2\n\t\tEnd\n";
  const std::string blur = "Channel Blur\n\tValue 7\n\tSize 2\n\tKey 0\n\t\tFrame 10\n\t\tValue 7\n\t\tEnd\n"
                           "\tKey 1\n\t\tFrame 20\n\t\tValue 9\n\t\tEnd\n\tEnd\n";
  // The word after ChannelEnd marks where the reader must stop. Reading it back from the same
  // stream shows that neither too little nor too much was consumed.
  const std::string tail = "ChannelEnd\nTrailer\n";
  // `result` covers the whole group, so one failed block makes it 0 even when Blur was read in
  // full. A failed block keeps none of its keys: Gain with a count of 3 and two keys held ends
  // with 0, not 2.
  struct Case {
    const char* name;
    std::string text;
    int32_t result;
    int32_t gainKeys, blurKeys;
  } const cases[] = {
      {"count of the keys held", "Channel Gain\n\tSize 2\n" + keys + "\tEnd\n" + blur + tail, 1, 2, 2},
      {"count above, then the block's end", "Channel Gain\n\tSize 3\n" + keys + "\tEnd\n" + blur + tail, 0, 0, 2},
      {"count above, then the next block", "Channel Gain\n\tSize 4\n" + keys + blur + tail, 0, 0, 2},
      {"count above, then the group's end", "Channel Gain\n\tSize 3\n" + keys + tail, 0, 0, 0},
      {"last block's count above", "Channel Gain\n\tSize 2\n" + keys + "\tEnd\nChannel Blur\n\tSize 3\n" + keys + tail,
       0, 2, 0},
      {"count below", "Channel Gain\n\tSize 1\n" + keys + "\tEnd\n" + blur + tail, 0, 0, 2},
      {"count below, then the next block", "Channel Gain\n\tSize 1\n" + keys + blur + tail, 0, 0, 2},
      {"count below, then the group's end", "Channel Gain\n\tSize 1\n" + keys + tail, 0, 0, 0},
      {"count of none with keys", "Channel Gain\n\tSize 0\n" + keys + "\tEnd\n" + blur + tail, 0, 0, 2},
      {"last block's count below", "Channel Gain\n\tSize 2\n" + keys + "\tEnd\nChannel Blur\n\tSize 1\n" + keys +
       "\tEnd\n" + tail, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ChReadGroupAscii works on an open stream at its current position, so this text has no
    // version line. The rewind is also needed because a stream must be repositioned between
    // writing and reading.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs(c.text.c_str(), f);
    std::rewind(f);
    Keyer k;
    EXPECT_EQ(ChReadGroupAscii(f, k.root), c.result);
    EXPECT_EQ(k.gain->size, c.gainKeys);
    EXPECT_EQ(k.blur->size, c.blurKeys);
    // The keys are looked at when both the expected and the actual size are 2, so a wrong size is
    // reported once above and the array is not indexed past its end.
    if (c.blurKeys == 2 && k.blur->size == 2) {
      EXPECT_FLOAT_EQ(k.blur->keys[0].frame, 10.0f);
      EXPECT_FLOAT_EQ(k.blur->keys[1].value, 9.0f);
    }
    // Leaves with no block in the text must stay empty. This catches surplus keys of a bad block
    // being taken for another leaf's.
    for (ChannelStruct* leaf : {k.red, k.green, k.softness}) EXPECT_EQ(leaf->size, 0) << leaf->name;
    char word[64] = "";
    EXPECT_TRUE(ChGetString(f, word));
    EXPECT_STREQ(word, "Trailer") << "the group ends at its own end";
    std::fclose(f);
  }
}

// A tree read from a file and the tree read from its saved text compare equal, whatever the
// file held that the writer leaves out; a hermite channel keeps its slopes.
TEST(ChannelFiles, ATreeReadEqualsTheTreeItsSavedTextReads) {
  const std::string head = "ChannelFileVersion 1.4\nChannel Gain\n", end = "\tEnd\nChannelEnd\n";
  // Key 0 has everything a hermite key can lose: two manual slopes and a break. Key 1 is left at
  // fresh values, without a Value line.
  const std::string key = "\tSize 2\n\tKey 0\n\t\tFrame 1\n\t\tValue 2\n\t\tRightSlope -0.75\n\t\tLeftSlope 3\n"
                          "\t\tRightAutomaticSlope no\n\t\tLeftAutomaticSlope no\n\t\tBreakSlope yes\n\t\tEnd\n"
                          "\tKey 1\n\t\tFrame 4\n\t\tEnd\n";
  // `slopesKept` is what the tree must hold after the first read. Since the writer leaves out the
  // slopes of linear and constant channels, a tree that kept them would differ from the one its
  // own saved text gives, so the read has to drop them. The type may follow the keys, so that can
  // be settled only when the block is over, even if another channel's name ends it. In the row of
  // long numbers, 0.123456789 is saved as 0.123457 and the trees must still compare equal.
  struct Case {
    const char* name;
    std::string text;
    bool slopesKept;
  } cases[] = {
      // The corpus file's count says 2 but it holds one key, the second would be made of the
      // group's end: read with the count it backs.
      {"mangled version line",
       [] {
         // Replaces the eight characters of the size line, tab and newline included, and returns
         // the text unchanged when that line isn't found. The lambda is called on the spot, so the
         // row holds the finished string.
         std::string t = ReadText(std::string(ZELKO_SOURCE_DIR) + "/tests/fuzz/corpus/channels/nul-in-version");
         const size_t at = t.find("\tSize 2\n");
         return at == std::string::npos ? t : t.replace(at, 8, "\tSize 1\n");
       }(),
       false},
      {"linear channel with slopes", head + "\tInterpolation linear\n" + key + end, false},
      {"constant channel, its type after the keys", head + key + "\tInterpolation constant\n" + end, false},
      {"hermite channel with slopes", head + key + end, true},
      {"linear channel whose block another channel's name cuts short",
       head + "\tInterpolation linear\n" + key + "Channel Softness\n" + end, false},
      {"numbers of more digits than the writer keeps",
       head + "\tValue 0.123456789\n\tSize 1\n\tKey 0\n\t\tFrame 1.00000012\n\t\tValue 2.71828183\n"
              "\t\tRightSlope 0.333333333\n\t\tEnd\n" + end, false},
  };
  const std::string path = TempPath("unsaved.channels"), saved = TempPath("unsaved-saved.channels");
  for (const Case& c : cases) {
    WriteText(path, c.text);
    Keyer first;
    ASSERT_EQ(ChReadAscii(path.c_str(), first.root), 1) << c.name;
    // Without keys the comparison of the two trees would prove little, and keys[0] below would not
    // exist.
    ASSERT_GT(first.gain->size, 0) << c.name;
    ASSERT_EQ(ChSaveAscii(saved.c_str(), first.root), 1) << c.name;
    Keyer second;
    ASSERT_EQ(ChReadAscii(saved.c_str(), second.root), 1) << c.name;
    EXPECT_EQ(ChCompareChannels(first.root, second.root), 1) << c.name;
    if (c.slopesKept) {
      EXPECT_EQ(first.gain->keys[0].rightSlope, -0.75f) << c.name;
      EXPECT_EQ(first.gain->keys[0].breakSlope, 1) << c.name;
    } else {
      EXPECT_EQ(first.gain->keys[0].breakSlope, 0) << c.name;
    }
  }
}

TEST(ChannelFiles, RandomWordSoupLeavesSoundTrees) {
  // Some entries hold several words, such as a size followed by the start of a key or a frame with
  // its End. Single words would seldom line up into a complete key, and the check on `keyed` needs
  // a fair number of them.
  const char* words[] = {"Channel", "FullName", "Interpolation", "Extrapolation", "Value", "Default",
                         "Size", "Key", "End", "ChannelEnd", "Frame", "RightSlope", "LeftSlope",
                         "BreakSlope", "FrameLock", "yes", "no", "cycle", "linear", "hermite",
                         "Gain", "Colour/Red", "Green", "0", "1", "2", "-3", "5", "1e38", "nan",
                         "99999999999", "\n", "\n\t", "Size 2\n\tKey", "Size 1 Key 0\n", "Frame 4 End",
                         "Size 1 Key 0\n Frame 2 End"};
  const std::string path = TempPath("soup.channels");
  // A fixed seed gives the same 300 texts in each run, so a failure can be repeated. The
  // arithmetic wraps at 32 bits, which is well defined for unsigned values. Changing the seed, the
  // word list or the order of the calls to `next` changes all later texts.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int keyed = 0;
  for (int file = 0; file < 300; ++file) {
    std::string text = "ChannelFileVersion 1.4\n";
    // Gives 5 to 204 entries per file.
    int length = 5 + static_cast<int>(next() % 200);
    for (int w = 0; w < length; ++w) {
      text += words[next() % (sizeof words / sizeof words[0])];
      text += ' ';
    }
    WriteText(path, text);
    Keyer k;
    // The result is ignored on purpose: such text may be accepted or refused, and the rules
    // checked below must hold for the tree either way.
    ChReadAscii(path.c_str(), k.root);
    int32_t depth = 0;
    for (ChannelStruct* c = k.root; c; c = ChGetNext(k.root, c, &depth)) {
      // The size and the array go together: keys is non-null exactly when there is at least one
      // key. Code that tests one may then rely on the other.
      ASSERT_EQ(c->size > 0, c->keys != nullptr) << text;
      if (c->child) {
        EXPECT_EQ(c->size, 0) << "a group never holds keys: " << text;
      }
      keyed += c->size > 0;
      // Equal frames are allowed here, since a file may hold two keys at the same frame; the order
      // must just not go backwards.
      for (int32_t i = 1; i < c->size; ++i) ASSERT_LE(c->keys[i - 1].frame, c->keys[i].frame) << text;
      // The values are not compared, as random keys give no known answer. The calls are there to
      // show that evaluation returns for any tree a read can leave, far outside the keys as well
      // as among them.
      for (float f : {-1e6f, -1.5f, 0.5f, 3.0f, 1e6f}) ChGetInterpolatedValue(c, f);
    }
  }
  EXPECT_GT(keyed, 20) << "the soup gives keys often enough to test something";
}

TEST(ChannelFiles, ZeroPeriodCycleFromAFileEvaluates) {
  const std::string path = TempPath("zero-period.channels");
  // Both keys sit at frame 5, so the cycle has a length of 0 and a frame can't be folded into it
  // by division. The expected values are those of the nearer end: 3 after the keys, 1 before them,
  // and the first key's 1 at frame 5 itself.
  WriteText(path, "ChannelFileVersion 1.4\nChannel Gain\n\tExtrapolation cycle\n\tSize 2\n"
                  "\tKey 0\n\t\tFrame 5\n\t\tValue 1\n\t\tEnd\n\tKey 1\n\t\tFrame 5\n\t\tValue 3\n\t\tEnd\n\tEnd\n");
  ChannelStruct* gain = ChAllocate("Gain");
  ASSERT_EQ(ChReadAscii(path.c_str(), gain), 1);
  EXPECT_EQ(ChGetInterpolatedValue(gain, 1e9f), 3.0f);
  EXPECT_EQ(ChGetInterpolatedValue(gain, -1e9f), 1.0f);
  EXPECT_EQ(ChGetInterpolatedValue(gain, 5), 1.0f);
  ChDispose(&gain);
}

// A number as the file keeps it: six significant digits.
float AsSaved(float v) {
  char text[32];
  // Takes the number through text and back as a save and a read do: 1234567 becomes "1.23457e+06"
  // and returns as 1234570. Comparing against this allows for the rounding of the format and for
  // nothing more.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return std::strtof(text, nullptr);
}

// The keys of every leaf of `read` are those of `written` as the file keeps them.
void ExpectReadAsWritten(ChannelStruct* written, ChannelStruct* read, const char* what) {
  // Walks both trees in step, which pairs the right leaves because the callers pass two trees of
  // the same Keyer shape.
  for (ChannelStruct *w = written, *r = read; w && r;
       w = ChGetNext(written, w, nullptr), r = ChGetNext(read, r, nullptr)) {
    // A failed ASSERT returns from this helper alone, and the calling test goes on. It still keeps
    // the loop below from indexing keys that were not read.
    ASSERT_EQ(r->size, w->size) << what << " " << w->name;
    for (int32_t i = 0; i < w->size; ++i) {
      EXPECT_EQ(r->keys[i].frame, AsSaved(w->keys[i].frame)) << what << " " << w->name << i;
      EXPECT_EQ(r->keys[i].value, AsSaved(w->keys[i].value)) << what << " " << w->name << i;
      EXPECT_EQ(r->keys[i].rightSlope, AsSaved(w->keys[i].rightSlope))
          << what << " " << w->name << i;
    }
  }
}

// Edits by amounts whose results pass the float range are refused, so that no key is left at
// an infinite frame or value, and the tree saves to a file that reads back whole.
TEST(ChannelFiles, EditsBeyondTheFloatRangeLeaveATreeThatSavesAndReadsBack) {
  // Each edit aims past FLT_MAX, about 3.4e38, on Red's keys at frames 0, 10 and 20. Scaling frame
  // 20 by 1e38 would give 2e39; by 1e10 it gives 2e11, 2e21, 2e31 and would pass the range on the
  // fourth go. Value 5 times 1e38 would be 5e38, and 1e38 + 3e38 would be 4e38. In the last row
  // the sums stay finite: FLT_MAX + 20 rounds back to FLT_MAX, so the three frames would fall
  // together.
  struct Case {
    const char* name;
    void (*edit)(ChannelStruct* red);
  } cases[] = {
      {"frames scaled by 1e38", [](ChannelStruct* c) { ChScaleFrames(c, 0, 1e38f); }},
      {"frames scaled by 1e10 four times",
       [](ChannelStruct* c) {
         for (int i = 0; i < 4; ++i) ChScaleFrames(c, 0, 1e10f);
       }},
      {"a manual slope divided by a tiny scale",
       [](ChannelStruct* c) {
         // Scaled by 1e-30 this frame comes back to 10, well in range. What overflows is the slope
         // of key 1, because shrinking the frames divides it: 1e10 / 1e-30 = 1e40.
         c->keys[2].frame = 1e31f;
         c->keys[1].rightAutomaticSlope = 0;
         c->keys[1].rightSlope = 1e10f;
         ChScaleFrames(c, 0, 1e-30f);
       }},
      {"values scaled by 1e38 with a manual slope",
       [](ChannelStruct* c) {
         c->keys[1].rightAutomaticSlope = 0;
         c->keys[1].rightSlope = 2;
         ChScaleValues(c, 0, 1e38f);
       }},
      {"a value offset of FLT_MAX on a key at FLT_MAX",
       [](ChannelStruct* c) {
         c->keys[2].value = FLT_MAX;
         ChOffset(c, 0, FLT_MAX);
       }},
      {"a frame offset past the float range",
       [](ChannelStruct* c) {
         c->keys[2].frame = 1e38f;
         ChOffset(c, 3e38f, 0);
       }},
      {"a frame offset onto the largest frame", [](ChannelStruct* c) { ChOffset(c, FLT_MAX, 0); }},
  };
  const std::string path = TempPath("overflow.channels");
  for (const Case& c : cases) {
    Keyer written;
    // Gain and Blur hold ordinary keys that the edit does not touch, so the comparison after the
    // read also shows that the rest of the tree was saved.
    AddKey(written.gain, 0, 1);
    AddKey(written.gain, 10, 2);
    AddKey(written.red, 0, 0);
    AddKey(written.red, 10, 5);
    AddKey(written.red, 20, 1);
    AddKey(written.blur, 0, 7);
    c.edit(written.red);
    for (int32_t i = 0; i < written.red->size; ++i) {
      const ChKeyStruct& k = written.red->keys[i];
      EXPECT_TRUE(std::isfinite(k.frame) && std::isfinite(k.value) && std::isfinite(k.rightSlope) &&
                  std::isfinite(k.leftSlope))
          << c.name << ": key " << i << " at " << k.frame << ", " << k.value << " slope "
          << k.rightSlope;
    }
    // Finite keys are not enough, as products inside the interpolation could still overflow. One
    // sample is taken for each of the original spans between Red's keys.
    for (float f : {5.0f, 15.0f})
      EXPECT_TRUE(std::isfinite(ChGetInterpolatedValue(written.red, f))) << c.name << f;
    ASSERT_EQ(ChSaveAscii(path.c_str(), written.root), 1) << c.name;
    Keyer read;
    EXPECT_EQ(ChReadAscii(path.c_str(), read.root), 1) << c.name;
    ExpectReadAsWritten(written.root, read.root, c.name);
  }
}

// A leaf holding a number the reader refuses is not written, and the save reports it; the
// other leaves still read back.
TEST(ChannelFiles, ALeafWithANumberTheReaderRefusesFailsTheSave) {
  // `saved` is the result expected from the save. The last row gives 1 because a linear leaf's
  // slopes are not written, so an infinite one can't reach the file.
  struct Case {
    const char* name;
    void (*spoil)(ChannelStruct* red);
    int32_t saved;
  } cases[] = {
      {"infinite frame", [](ChannelStruct* c) { c->keys[1].frame = INFINITY; }, 0},
      {"key value that is no number", [](ChannelStruct* c) { c->keys[0].value = NAN; }, 0},
      {"infinite right slope", [](ChannelStruct* c) { c->keys[0].rightSlope = -INFINITY; }, 0},
      {"left slope that is no number", [](ChannelStruct* c) { c->keys[1].leftSlope = NAN; }, 0},
      {"current value that is no number", [](ChannelStruct* c) { c->value = NAN; }, 0},
      {"a slope a linear leaf does not write",
       [](ChannelStruct* c) {
         ChSetInterpType(c, ChInterpLinear);
         c->keys[0].rightSlope = INFINITY;
       },
       1},
  };
  const std::string path = TempPath("refused.channels");
  for (const Case& c : cases) {
    Keyer written;
    AddKey(written.gain, 0, 1);
    AddKey(written.red, 0, 0);
    AddKey(written.red, 10, 5);
    AddKey(written.blur, 3, 7);
    c.spoil(written.red);
    // Plants a different error first, so the EINVAL expected below must have been set by the save
    // itself.
    errno = ENOENT;
    EXPECT_EQ(ChSaveAscii(path.c_str(), written.root), c.saved) << c.name;
    if (!c.saved) {
      EXPECT_EQ(errno, EINVAL) << c.name << ": the refusal is named, not a stale reason";
    }
    // printf-style output spells such numbers "inf" and "nan", so searching the whole text shows
    // that no part of the refused leaf slipped in before it was turned down.
    EXPECT_EQ(ReadText(path).find("inf"), std::string::npos) << c.name;
    EXPECT_EQ(ReadText(path).find("nan"), std::string::npos) << c.name;
    Keyer read;
    // The read must succeed even where the save returned 0. A refused leaf therefore costs its own
    // block, while the file is still finished with the other leaves in it.
    EXPECT_EQ(ChReadAscii(path.c_str(), read.root), 1) << c.name;
    for (auto [w, r] : {std::pair{written.gain, read.gain}, std::pair{written.blur, read.blur}}) {
      ASSERT_EQ(r->size, 1) << c.name << " " << w->name;
      EXPECT_EQ(r->keys[0].frame, w->keys[0].frame) << c.name << " " << w->name;
      EXPECT_EQ(r->keys[0].value, w->keys[0].value) << c.name << " " << w->name;
    }
    // A refused Red has no block in the file and comes back without keys; the linear row keeps
    // both.
    EXPECT_EQ(read.red->size, c.saved ? 2 : 0) << c.name;
  }
}

TEST(RawKeyTables, WriteSampledRows) {
  Keyer k;
  AddKey(k.red, 1, 0);
  AddKey(k.red, 10, 9);
  ChSetInterpType(k.red, ChInterpLinear);
  k.green->value = -2.5f;
  const std::string path = TempPath("leaf.raw");
  // Red is linear from 0 at frame 1 to 9 at frame 10, so a sample is the frame less 1. The header
  // holds the number of rows, then the number of value columns.
  ASSERT_EQ(ChWriteRawKeys(path.c_str(), k.red, 1, 3, 1), 1);
  EXPECT_EQ(ReadText(path), "3 1\n   1.000      0.000\n   2.000      1.000\n   3.000      2.000\n");
  // A group gets one column for each leaf, in tree order: Red, then Green at its unkeyed -2.5.
  // From 1 to 2 by 0.5 makes three rows, both ends included. Group rows end in a space, which leaf
  // rows lack.
  ASSERT_EQ(ChWriteRawKeys(path.c_str(), k.colour, 1, 2, 0.5f), 1);
  EXPECT_EQ(ReadText(path),
            "3 2\n   1.000      0.000      -2.500 \n   1.500      0.500      -2.500 \n"
            "   2.000      1.000      -2.500 \n");
  ASSERT_EQ(ChWriteRawKeys(path.c_str(), k.red, 1, 10, 1), 1);
  const std::string ten = ReadText(path);
  EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 11) << "a header and ten rows";

  // A refused table makes no file, and leaves a table already there as it was.
  struct Refused {
    // Near 1e6 neighbouring floats are 0.0625 apart, so adding 1e-3 gives the same frame again and
    // a loop over frames would not advance. From 0 to 1e7 by 1 would make 10,000,001 rows. The
    // first row ends before it starts.
    const char* name;
    float first, last, step;
  } refused[] = {
      {"no sample", 1, 0.5f, 1},
      {"zero step", 1, 10, 0},
      {"negative step", 1, 10, -1},
      {"step that is no number", 1, 10, NAN},
      {"step too small to advance", 1e6f, 2e6f, 1e-3f},
      {"too many rows", 0, 1e7f, 1},
  };
  const std::string old = "2 1\n   1.000      5.000\n   2.000      6.000\n";
  for (const Refused& r : refused) {
    // The row's index, taken from its address, gives each case its own file. The loop variable
    // must stay a reference for that subtraction to be valid.
    const std::string out = TempPath(std::string("refused-") + std::to_string(&r - refused) + ".raw");
    std::remove(out.c_str());
    // Each refusal is tried twice, first with no file at the name and then with an old table
    // there. Passing both means the arguments are judged before the target is created or
    // truncated.
    EXPECT_EQ(ChWriteRawKeys(out.c_str(), k.red, r.first, r.last, r.step), 0) << r.name;
    EXPECT_FALSE(std::ifstream(out).good()) << r.name;
    WriteText(out, old);
    EXPECT_EQ(ChWriteRawKeys(out.c_str(), k.red, r.first, r.last, r.step), 0) << r.name;
    EXPECT_EQ(ReadText(out), old) << r.name;
  }
  EXPECT_EQ(ChWriteRawKeys(path.c_str(), nullptr, 1, 2, 1), 0);
  EXPECT_EQ(ChWriteRawKeys("/dev/full", k.red, 1, 3, 1), 0) << "a full disk is no written table";
}

TEST(RawKeyTables, ReadTablesAsLinearKeys) {
  // The last two columns describe Green, which is both the single leaf used as a target and the
  // last leaf of the group. {50} and {1} are the key it had beforehand, so those rows require that
  // a refused table changes nothing, even when the bad number comes after good rows. The column
  // count must match the target: 1 for a leaf, 2 for Colour.
  struct Case {
    const char* name;
    bool group;
    std::string text;
    int32_t result;
    std::vector<float> frames;
    std::vector<float> lastLeafValues;
  } cases[] = {
      {"leaf", false, "3 1\n1 10\n2 20\n3 30\n", 1, {1, 2, 3}, {10, 20, 30}},
      {"rows out of order are sorted", false, "3 1\n3 30\n1 10\n2 20\n", 1, {1, 2, 3}, {10, 20, 30}},
      {"group", true, "2 2\n1 5 6\n2 7 8\n", 1, {1, 2}, {6, 8}},
      {"leaf with two columns", false, "1 2\n1 2 3\n", 0, {50}, {1}},
      {"group with a column too few", true, "1 1\n1 2\n", 0, {50}, {1}},
      {"zero rows", false, "0 1\n", 0, {50}, {1}},
      {"huge row count", false, "2000000000 1\n1 2\n3 4\n", 0, {50}, {1}},
      {"row count beyond int", false, "99999999999 1\n1 2\n", 0, {50}, {1}},
      {"missing word", false, "2 1\n1 2\n3\n", 0, {50}, {1}},
      {"frame that is no number", false, "2 1\nnan 2\n3 4\n", 0, {50}, {1}},
      {"value that is no number", false, "3 1\n1 0\n2 nan\n3 4\n", 0, {50}, {1}},
      {"infinite value", false, "2 1\n1 0\n2 inf\n", 0, {50}, {1}},
      {"infinite frame", false, "2 1\n-inf 0\n2 1\n", 0, {50}, {1}},
      {"group value that is no number", true, "2 2\n1 5 6\n2 NaN 8\n", 0, {50}, {1}},
      {"empty", false, "", 0, {50}, {1}},
  };
  const std::string path = TempPath("read.raw");
  for (const Case& c : cases) {
    WriteText(path, c.text);
    Keyer k;
    // Red is keyed as well, so that a group read has old contents to replace in both of its
    // leaves.
    AddKey(k.red, 50, 1);
    AddKey(k.green, 50, 1);
    ChannelStruct* target = c.group ? k.colour : k.green;
    EXPECT_EQ(ChReadRawKeys(path.c_str(), target), c.result) << c.name;
    std::vector<float> frames, values;
    for (int32_t i = 0; i < k.green->size; ++i) {
      frames.push_back(k.green->keys[i].frame);
      values.push_back(k.green->keys[i].value);
    }
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_EQ(values, c.lastLeafValues) << c.name;
    if (c.result) {
      EXPECT_EQ(k.green->interpType, ChInterpLinear) << c.name;
    }
    if (c.result && c.group) {
      // Checks the first column too: the row "2 7 8" gives 7 to Red and 8 to Green, so swapped
      // columns would show.
      EXPECT_EQ(k.red->keys[1].value, 7.0f) << c.name;
    }
  }
  EXPECT_EQ(ChReadRawKeys(TempPath("missing.raw").c_str(), nullptr), 0);
}

TEST(RawKeyTables, WrittenTablesReadBack) {
  ChannelStruct* c = ChAllocate("c");
  AddKey(c, 0, 0);
  AddKey(c, 10, 10);
  const std::string path = TempPath("again.raw");
  // Samples 0, 2.5, 5, 7.5 and 10, both ends included, which gives the five keys expected below.
  ASSERT_EQ(ChWriteRawKeys(path.c_str(), c, 0, 10, 2.5f), 1);
  ChannelStruct* back = ChAllocate("back");
  ASSERT_EQ(ChReadRawKeys(path.c_str(), back), 1);
  ASSERT_EQ(back->size, 5);
  for (int32_t i = 0; i < 5; ++i) {
    // The table has three decimals, so a value may be off by half of the last one, 0.0005. The
    // curves are compared at the sampled frames alone, because between them the keys read back are
    // joined by straight lines.
    EXPECT_NEAR(back->keys[i].value, ChGetInterpolatedValue(c, back->keys[i].frame), 0.0005f);
  }
  ChDispose(&c);
  ChDispose(&back);
}

}  // namespace
