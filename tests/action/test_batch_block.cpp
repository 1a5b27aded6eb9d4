// The Batch node blocks: each kind's written lines byte for byte and their place in a scene
// file, a whole graph read back through the scene file, the readers' ranges, colour bytes,
// braces, unknown words and early ends, the port identity rule and the setup name rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "action/action.h"
#include "action/batch_block.h"
#include "action/batch_node.h"
#include "channels/chIO.h"
#include "colour/colour.h"
#include "effects/filter.h"
#include "keyer/keyModule.h"
#include "scene/coNodeIO.h"
#include "tests/action/batch_fixture.h"

namespace {

// Fixture that runs a node's own write and read functions on memory streams. Written and Read
// handle one bare block, without the braces and node lines round it, while SceneFile goes through
// the whole scene writer. Tests can so check a block's text alone or its place in a file.
class BatchBlockTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    BatchRegisterNodeKinds();
  }

  // The block as the scene writer puts it between the braces.
  static std::string Written(CoNode* node) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&bytes, &size);
    // Level 0 with an offset of 2 gives the two tabs that open each expected line. The offset is
    // state of the channel writer, not of the stream, so it goes back to 0 afterwards; otherwise a
    // later SceneFile would be indented too far.
    ChSetIndentOffset(2);
    ChSetIndentLevel(0);
    B(node)->write(B(node), file);
    ChSetIndentOffset(0);
    // The stream must be closed before bytes and size are used, since open_memstream brings them
    // up to date only on a flush or close. The buffer then belongs to the caller, which copies it
    // and frees it.
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
  }
  // Runs the node's reader over the text; `rest` receives the next word left in the file.
  static int32_t Read(CoNode* node, const std::string& text, std::string* rest = nullptr) {
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const int32_t result = B(node)->read(B(node), node, file);
    char word[64] = "";
    // Must run after the reader, on the same stream. An empty `rest` means the reader took
    // everything up to and including its End; a word here is one it left for the scene reader.
    if (rest) *rest = ChGetString(file, word) ? word : "";
    std::fclose(file);
    return result;
  }
  // The whole scene file of the branch below the root.
  std::string SceneFile() {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&bytes, &size);
    EXPECT_EQ(CoNodeSaveFileOne(file, root), 1);
    std::fclose(file);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
  }
  static void Touch(const std::string& path) {
    // The file stays empty, as the tests need only its presence. A failed ASSERT leaves this
    // function but not the calling test, which goes on without the file.
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fclose(file);
  }
  static CoNode* Named(CoDatabase* database, const char* name) {
    // Gives the first node of that name in database order, or null when there is none.
    for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i)
      if (std::strcmp(CoNodeGetName(CoDatabaseGetNode(database, i)), name) == 0)
        return CoDatabaseGetNode(database, i);
    return nullptr;
  }
};

TEST_F(BatchBlockTest, WrittenBlocksByteForByte) {
  struct Case {
    int32_t code;
    std::function<void(BNode*)> set;
    const char* expected;
  };
  // Rows with an empty setter show the values that reset gives. Colours are packed with red in the
  // low byte, then green, then blue: 0x00800080 is red 128, green 0, blue 128, and 128 * 100 / 255
  // is written as 50.1961.
  const Case cases[] = {
      {BATCH_OUTPUT, [](BNode*) {},
       "\t\tLocalStartEnd no\n\t\tStartFrame 1\n\t\tEndFrame 100\n\t\tEnd\n"},
      {BATCH_OUTPUT, [](BNode* b) { b->param.output = {1, -5, 2000}; },
       "\t\tLocalStartEnd yes\n\t\tStartFrame -5\n\t\tEndFrame 2000\n\t\tEnd\n"},
      {BATCH_COLOURED, [](BNode*) {},
       "\t\tType 0\n\t\tRed 100\n\t\tGreen 100\n\t\tBlue 100\n\t\tEnd\n"},
      {BATCH_COLOURED, [](BNode* b) { b->param.coloured = {6, 0x00800080}; },
       "\t\tType 6\n\t\tRed 50.1961\n\t\tGreen 0\n\t\tBlue 50.1961\n\t\tEnd\n"},
      {BATCH_LOGIC_OP, [](BNode* b) { b->param.typed.Type = 4; }, "\t\tType 4\n\t\tEnd\n"},
      {BATCH_FLIP, [](BNode* b) { b->param.typed.Type = 2; }, "\t\tType 2\n\t\tEnd\n"},
      {BATCH_AUTO_MATTE, [](BNode*) {}, "\t\tMin 0\n\t\tMax 255\n\t\tGain 100\n\t\tEnd\n"},
      {BATCH_POSTERISE, [](BNode* b) { b->param.posterise = {1, 8}; },
       "\t\tType 1\n\t\tLevel 8\n\t\tEnd\n"},
      {BATCH_QUICK_COMPOSITE, [](BNode* b) { b->param.quickComposite = {100, 50.5f, 1, 2}; },
       "\t\tFront 100\n\t\tBack 50.5\n\t\tInvert yes\n\t\tType 2\n\t\tEnd\n"},
      {BATCH_CC, [](BNode*) {}, "\t\tSetupName None\n\t\tEnd\n"},
      {BATCH_CC,
       [](BNode* b) {
         b->setupNameSet = BatchSetupNameFile;
         std::strcpy(b->setupName, "warm");
       },
       "\t\tSetupName warm\n\t\tEnd\n"},
      // A name that would not read back as one word is written as no name.
      {BATCH_ACTION,
       [](BNode* b) {
         b->setupNameSet = BatchSetupNameFile;
         std::strcpy(b->setupName, "my scene");
       },
       "\t\tSetupName None\n\t\tEnd\n"},
      {BATCH_FILTER,
       [](BNode* b) {
         // A name can be marked as set and still be empty. Written as it is, the line would hold
         // no word after SetupName, and a reader that goes word by word would take End for the
         // name.
         b->setupNameSet = BatchSetupNameFile;
         b->setupName[0] = '\0';
       },
       "\t\tSetupName None\n\t\tEnd\n"},
      {BATCH_KEYER, [](BNode* b) { b->param.typed.Type = 1; },
       "\t\tSetupName None\n\t\tType 1\n\t\tEnd\n"},
      {BATCH_FILTER, [](BNode*) {}, "\t\tSetupName None\n\t\tEnd\n"},
      {BATCH_ACTION, [](BNode*) {}, "\t\tSetupName None\n\t\tEnd\n"},
      {BATCH_DISP_CLIP, [](BNode*) {},
       "\t\tClipUID 0 0 0\n\t\tClipName \"None\"\n\t\tOffset 0\n\t\tEnd\n"},
      {BATCH_FRONT_CLIP, [](BNode* b) { b->param.clip = {{7, 1000, 2000}, "shot 12", -3, 1}; },
       "\t\tClipUID 7 1000 2000\n\t\tClipName \"shot 12\"\n\t\tOffset -3\n\t\tEnd\n"},
      {BATCH_MONOCHROME, [](BNode*) {}, ""},
      {BATCH_NEGATIVE, [](BNode*) {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CoNode* node = Make(c.code, "node1");
    // Reset comes before the row's setter, or it would wipe the values just set. Some kinds may
    // have no reset function, hence the test of the pointer.
    if (B(node)->reset) B(node)->reset(B(node), node);
    c.set(B(node));
    Capture();
    EXPECT_EQ(Written(node), c.expected);
    const std::string said = Captured();
    // The writer must complain just for the rows that mark a name as set but hold one it refuses,
    // here "my scene" and the empty name. "warm" is the one good name in the table, so a row with
    // another good name has to be added to this condition.
    if (B(node)->setupNameSet == BatchSetupNameFile && std::strcmp(B(node)->setupName, "warm"))
      EXPECT_NE(said.find("BNodeWrite: Error, setup name '"), std::string::npos) << said;
    else
      EXPECT_EQ(said, "");
  }
}

// In the scene file the block sits between the braces after "Specifics"; Monochrome's is
// empty and reads back as a bare Monochrome node.
TEST_F(BatchBlockTest, BlocksInTheSceneFile) {
  Make(BATCH_MONOCHROME, "mono1");
  CoNode* output = Make(BATCH_OUTPUT, "output1");
  B(output)->reset(B(output), output);
  const std::string text = SceneFile();
  EXPECT_NE(text.find("Node Monochrome\n\tName mono1\n\tNumber 1\n\tPosX 0\n\tPosY 0\n"
                      "\tSpecifics\n\t{\n\t}\nEnd\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tSpecifics\n\t{\n\t\tLocalStartEnd no\n\t\tStartFrame 1\n"
                      "\t\tEndFrame 100\n\t\tEnd\n\t}\nEnd\n"),
            std::string::npos)
      << text;

  // The text is read into a database of its own, so a node found by name there can only have come
  // from the file and not from the graph that was written.
  CoDatabase* other = CoDatabaseAllocate();
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  EXPECT_EQ(CoNodeReadFileOne(file, other), 1) << CoNodeReadGetError();
  std::fclose(file);
  CoNode* mono = Named(other, "mono1");
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(B(mono)->kind, BATCH_MONOCHROME);
  // The whole parameter block is compared with zeros, so a reader that stored anything for this
  // kind would be caught, whichever field it used.
  const BNodeParameters zero{};
  EXPECT_EQ(std::memcmp(&B(mono)->param, &zero, sizeof zero), 0);
  EXPECT_EQ(B(Named(other, "output1"))->param.output.EndFrame, 100);
  CoDatabaseDispose(&other);
}

// A graph of every kind with values off their defaults, written and read back into a fresh
// database: every node comes back with its kind, its links and its values.
TEST_F(BatchBlockTest, GraphRoundTrip) {
  // The correction has to exist in the library before the graph is read. Without grade.correct the
  // cc node would come back as BATCH_STATE_MISSING, and the loop below expects BATCH_STATE_DIRTY
  // of each node.
  std::strcpy(ColourDirectory, ZELKO_TEST_TMP);
  Touch(std::string(ZELKO_TEST_TMP) + "/grade.correct");
  CoNode* output = MakeWithPorts(BATCH_OUTPUT, "output1");
  B(output)->param.output = {1, 10, 20};
  CoNode* cc = MakeWithPorts(BATCH_CC, "cc1");
  B(cc)->setupNameSet = BatchSetupNameFile;
  std::strcpy(B(cc)->setupName, "grade");
  // Puts cc1 under the output's first port, so the graph has a chain of output, port, operator and
  // port. The counts of children and parents compared below then cover a link between two
  // operators.
  ASSERT_EQ(CoNodeAddChild(CoNodeGetChild(output, 0), cc), 1);
  BNode* front = B(CoNodeGetChild(cc, 0));
  front->param.clip = {{9, 8, 7}, "shot 12", 4, 1};
  struct Value {
    int32_t code;
    const char* name;
    std::function<void(BNode*)> set;
  };
  const Value values[] = {
      {BATCH_QUICK_COMPOSITE, "qcomp1", [](BNode* b) { b->param.quickComposite = {25, 75.5f, 1, 2}; }},
      {BATCH_POSTERISE, "post1", [](BNode* b) { b->param.posterise = {2, 5}; }},
      {BATCH_NEGATIVE, "neg1", [](BNode*) {}},
      {BATCH_MONOCHROME, "mono1", [](BNode*) {}},
      {BATCH_LOGIC_OP, "logic1", [](BNode* b) { b->param.typed.Type = 3; }},
      {BATCH_KEYER, "keyer1", [](BNode* b) { b->param.typed.Type = 1; }},
      {BATCH_FLIP, "flip1", [](BNode* b) { b->param.typed.Type = 1; }},
      {BATCH_FILTER, "filter1", [](BNode*) {}},
      {BATCH_COLOURED, "col1", [](BNode* b) { b->param.coloured = {5, 0x00102030}; }},
      {BATCH_AUTO_MATTE, "auto1", [](BNode* b) { b->param.autoMatte = {-2.5f, 200, 150}; }},
      {BATCH_ACTION, "action1", [](BNode*) {}},
  };
  for (const Value& v : values) v.set(B(MakeWithPorts(v.code, v.name)));
  CoNode* disp = Make(BATCH_DISP_CLIP, "disp");
  B(disp)->reset(B(disp), disp);
  // Only the offset is moved from its reset value; the port still names no clip, so an offset must
  // survive even where no clip is set.
  B(disp)->param.clip.clipOffset = -2;

  const std::string text = SceneFile();
  CoDatabase* other = CoDatabaseAllocate();
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  EXPECT_EQ(CoNodeReadFileOne(file, other), 1) << CoNodeReadGetError();
  std::fclose(file);
  // Fatal, because the loop uses one index for both databases. Nodes are paired by position, so
  // the order must survive as well; the fatal name check inside the loop stops before unrelated
  // nodes are compared.
  ASSERT_EQ(CoDatabaseGetSize(other), CoDatabaseGetSize(db));
  for (int32_t i = 1; i < CoDatabaseGetSize(db); ++i) {
    CoNode* was = CoDatabaseGetNode(db, i);
    SCOPED_TRACE(CoNodeGetName(was));
    CoNode* is = CoDatabaseGetNode(other, i);
    ASSERT_STREQ(CoNodeGetName(is), CoNodeGetName(was));
    const BNode* a = B(was);
    const BNode* b = B(is);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, a->kind);
    EXPECT_EQ(b->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(CoNodeGetNumChildren(is), CoNodeGetNumChildren(was));
    EXPECT_EQ(CoNodeGetNumParents(is), CoNodeGetNumParents(was));
    if (BatchIsPortNode(was)) {
      // A port read back is drawn as one made in the editor: with its picture icon.
      EXPECT_NE(CoNodeGetAppData(is), nullptr);
      EXPECT_EQ(std::memcmp(&b->param.clip.clipId, &a->param.clip.clipId, sizeof(c_PbUId)), 0);
      // The name is compared as a string, not with memcmp, since bytes after its end may differ
      // between the two nodes.
      EXPECT_STREQ(b->param.clip.clipName, a->param.clip.clipName);
      EXPECT_EQ(b->param.clip.clipOffset, a->param.clip.clipOffset);
      EXPECT_EQ(b->param.clip.clipSet, a->param.clip.clipSet);
    } else {
      // The quick composite has four fields, more than the parameters of the other operators set
      // here, so its size covers the values of each of them.
      EXPECT_EQ(std::memcmp(&b->param, &a->param, sizeof(BNodeQuickComposite)), 0);
    }
    // Setup names: a named one is kept, a default one is the node's own name.
    if (a->setupNameSet == BatchSetupNameFile || a->setupName[0]) {
      // A node that never had a setup name is left out: its name is empty before writing, but
      // reading "None" fills in the node's own name, so the two would differ although nothing was
      // lost.
      EXPECT_EQ(b->setupNameSet, a->setupNameSet);
      EXPECT_STREQ(b->setupName, a->setupName);
    }
  }
  CoDatabaseDispose(&other);
}

TEST_F(BatchBlockTest, ReadersKeepRangesAndSkipBraces) {
  struct Case {
    int32_t code;
    const char* block;
    std::function<void(const BNode*)> check;
  };
  // Each node starts from Type 4 and colour 0x00ABCDEF, set in the loop below. One colour word is
  // enough to replace the whole colour, with the parts not given counted as 0: "Red 100" gives
  // 0x000000FF, not 0x00ABCDFF. Halves round up: 50 percent is 127.5 and becomes 128, or 0x80.
  const Case cases[] = {
      {BATCH_COLOURED, "Red 100\nEnd", [](const BNode* b) { EXPECT_EQ(b->param.coloured.colour, 0x000000FFu); }},
      {BATCH_COLOURED, "Blue 50\nEnd", [](const BNode* b) { EXPECT_EQ(b->param.coloured.colour, 0x00800000u); }},
      // The last value wins and the colour is rebuilt from all three at once.
      {BATCH_COLOURED, "Red 100 Green 100 Red 0 End", [](const BNode* b) { EXPECT_EQ(b->param.coloured.colour, 0x0000FF00u); }},
      // Bytes wrap: -25 is 231, 510 is 254.
      {BATCH_COLOURED, "Red -10 Green 200 End", [](const BNode* b) { EXPECT_EQ(b->param.coloured.colour, 0x0000FEE7u); }},
      {BATCH_COLOURED, "Red 1e30 Green nan End", [](const BNode* b) { EXPECT_EQ(b->param.coloured.colour, 0u); }},
      {BATCH_COLOURED, "Length 3 End", [](const BNode* b) {
         // Length is a word the reader accepts without storing it here. As no colour word came,
         // the colour is not rebuilt and both starting values stay.
         EXPECT_EQ(b->param.coloured.Type, 4);
         EXPECT_EQ(b->param.coloured.colour, 0x00ABCDEFu);
       }},
      {BATCH_COLOURED, "Type 7 End", [](const BNode* b) { EXPECT_EQ(b->param.coloured.Type, 0); }},
      {BATCH_COLOURED, "Type 6 End", [](const BNode* b) { EXPECT_EQ(b->param.coloured.Type, 6); }},
      {BATCH_LOGIC_OP, "Type 7 End", [](const BNode* b) { EXPECT_EQ(b->param.typed.Type, 0); }},
      {BATCH_LOGIC_OP, "Type 4 End", [](const BNode* b) { EXPECT_EQ(b->param.typed.Type, 4); }},
      {BATCH_FLIP, "Type -1 End", [](const BNode* b) { EXPECT_EQ(b->param.typed.Type, 0); }},
      {BATCH_FLIP, "Type 2 End", [](const BNode* b) { EXPECT_EQ(b->param.typed.Type, 2); }},
      {BATCH_KEYER, "Type 2 End", [](const BNode* b) { EXPECT_EQ(b->param.typed.Type, 0); }},
      {BATCH_POSTERISE, "Type 3 Level 9 End", [](const BNode* b) {
         // Each value is judged alone: Type 3 is out of range and becomes 0, while the Level after
         // it is still taken.
         EXPECT_EQ(b->param.posterise.Type, 0);
         EXPECT_EQ(b->param.posterise.Level, 9);
       }},
      {BATCH_QUICK_COMPOSITE, "Front -5 Back 1e3 Invert maybe Type 3 End", [](const BNode* b) {
         // Front and Back are not held to 0 to 100, so -5 and 1000 are kept as given. Invert is 0
         // for a word that is not yes, and Type 3 falls back to 0.
         EXPECT_EQ(b->param.quickComposite.Front, -5.0f);
         EXPECT_EQ(b->param.quickComposite.Back, 1000.0f);
         EXPECT_EQ(b->param.quickComposite.Invert, 0);
         EXPECT_EQ(b->param.quickComposite.Type, 0);
       }},
      {BATCH_AUTO_MATTE, "Gain 3 Min -1 Max 999 End", [](const BNode* b) {
         // The words may come in another order than the writer's, which puts Min first, and Min
         // and Max are not held to 0 to 255.
         EXPECT_EQ(b->param.autoMatte.Min, -1.0f);
         EXPECT_EQ(b->param.autoMatte.Max, 999.0f);
         EXPECT_EQ(b->param.autoMatte.Gain, 3.0f);
       }},
      {BATCH_OUTPUT, "{ LocalStartEnd yes } StartFrame 5 { EndFrame\n9 }\nEnd", [](const BNode* b) {
         // Braces are passed over wherever a keyword could stand, and a line end counts as any
         // other space, so a value may sit on the line after its keyword.
         EXPECT_EQ(b->param.output.LocalStartEnd, 1);
         EXPECT_EQ(b->param.output.StartFrame, 5);
         EXPECT_EQ(b->param.output.EndFrame, 9);
       }},
      {BATCH_CC, "Type 9 End", [](const BNode* b) { EXPECT_EQ(b->setupNameSet, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    CoNode* node = Make(c.code, "node1");
    // Values that no row expects by default, so a Type that reads as 0 was really replaced and not
    // merely left unset.
    B(node)->param.coloured = {4, 0x00ABCDEF};
    Capture();
    std::string rest;
    EXPECT_EQ(Read(node, c.block, &rest), 1);
    // Values out of range are replaced without a message, and the reader still returns 1.
    EXPECT_EQ(Captured(), "");
    EXPECT_EQ(rest, "");
    c.check(B(node));
  }
}

// Every byte of a Coloured node survives its percentage.
TEST_F(BatchBlockTest, ColourBytesRoundTrip) {
  CoNode* node = Make(BATCH_COLOURED, "col1");
  // Red and blue carry the byte and green its complement, so neighbouring parts differ and a
  // mix-up would show: byte 1 gives 0x0001FE01. The text holds about six digits, which is enough:
  // 128 is written as 50.1961, and 50.1961 * 255 / 100 is 128.00006, which rounds back to 128.
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const uint32_t colour = byte | (255 - byte) << 8 | byte << 16;
    B(node)->param.coloured.colour = colour;
    const std::string text = Written(node);
    // Cleared so that a reader that stored nothing could not pass with the value just written.
    B(node)->param.coloured.colour = 0;
    ASSERT_EQ(Read(node, text), 1);
    EXPECT_EQ(B(node)->param.coloured.colour, colour) << text;
  }
}

// An unknown word ends the reader with its message and leaves the words after it in the
// file; an early end of the file stops the reader too.
TEST_F(BatchBlockTest, UnknownWordsAndEarlyEnds) {
  struct Case {
    int32_t code;
    const char* reader;
    const char* keyword;  // one the reader takes, given without its value at the end
  };
  const Case cases[] = {
      {BATCH_OUTPUT, "BatchOutputBNodeRead", "StartFrame"},
      {BATCH_COLOURED, "BatchColourBNodeRead", "Red"},
      {BATCH_LOGIC_OP, "BatchLogicBNodeRead", "Type"},
      {BATCH_FLIP, "BatchFlipBNodeRead", "Type"},
      {BATCH_AUTO_MATTE, "BatchAutoBNodeRead", "Gain"},
      {BATCH_POSTERISE, "BatchLevelBNodeRead", "Level"},
      {BATCH_QUICK_COMPOSITE, "BatchQCompBNodeRead", "Invert"},
      {BATCH_CC, "BatchCCBNodeRead", "SetupName"},
      {BATCH_KEYER, "BatchKeyerBNodeRead", "SetupName"},
      {BATCH_FILTER, "BatchFilterBNodeRead", "SetupName"},
      {BATCH_ACTION, "BatchActionBNodeRead", "SetupName"},
      {BATCH_BACK_CLIP, "BatchClipBNodeRead", "ClipUID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    CoNode* node = Make(c.code, "node1");
    std::string rest;
    Capture();
    // The brace is skipped and only the unknown word is consumed: its value 7 stays in the stream,
    // since the reader cannot know how many words belong to a keyword it does not have.
    EXPECT_EQ(Read(node, "{ Bogus 7 End", &rest), 0);
    EXPECT_EQ(Captured(), std::string(c.reader) + ": Error, unknown token 'Bogus'\n");
    EXPECT_EQ(rest, "7");
    Capture();
    EXPECT_EQ(Read(node, "{\n"), 0);
    EXPECT_EQ(Captured(), std::string(c.reader) + ": Error, the file ends inside the block\n");
    Capture();
    // The file ending after a keyword has its own message, which names the keyword, unlike an end
    // between two keywords as in the case above.
    EXPECT_EQ(Read(node, std::string("{ ") + c.keyword), 0);
    EXPECT_EQ(Captured(), std::string(c.reader) + ": Error, no value for '" + c.keyword + "'\n");
  }
  // The values before the unknown word are kept.
  CoNode* output = Make(BATCH_OUTPUT, "output1");
  Capture();
  EXPECT_EQ(Read(output, "StartFrame 5 Bogus EndFrame 9 End"), 0);
  Captured();
  // Values are stored as they are read, so 5 stays although the reader returns 0. EndFrame comes
  // after the bad word and is never reached; it is 0 and not 100 because this node was not reset.
  EXPECT_EQ(B(output)->param.output.StartFrame, 5);
  EXPECT_EQ(B(output)->param.output.EndFrame, 0);
  // Monochrome and Negative read nothing.
  std::string rest;
  EXPECT_EQ(Read(Make(BATCH_NEGATIVE, "neg1"), "}\nEnd", &rest), 1);
  // The closing brace is left for the scene reader, which these readers must not take it from.
  EXPECT_EQ(rest, "}");
}

// A bad block does not stop the scene file: the words left by the reader are passed over and
// the next node is read whole. A file ending inside a block fails the read and keeps the
// nodes read so far.
TEST_F(BatchBlockTest, SceneFileReadsOnPastABadBlock) {
  CoNode* output = Make(BATCH_OUTPUT, "output1");
  B(output)->reset(B(output), output);
  CoNode* flip = Make(BATCH_FLIP, "flip1");
  B(flip)->param.typed.Type = 2;
  std::string text = SceneFile();
  // The bad line goes in before StartFrame, so that there are good words after it for the reader
  // to miss.
  const size_t at = text.find("\t\tStartFrame 1\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "\t\tSpeed 3\n");
  CoDatabase* other = CoDatabaseAllocate();
  Capture();
  FILE* file = fmemopen(text.data(), text.size(), "r");
  EXPECT_EQ(CoNodeReadFileOne(file, other), 1) << CoNodeReadGetError();
  std::fclose(file);
  EXPECT_EQ(Captured(), "BatchOutputBNodeRead: Error, unknown token 'Speed'\n");
  ASSERT_NE(Named(other, "output1"), nullptr);
  // StartFrame 1 stands after the bad word and is passed over with the rest of the block. The 0
  // also shows that a node made from a file does not start from the reset values, which would give
  // 1.
  EXPECT_EQ(B(Named(other, "output1"))->param.output.StartFrame, 0);
  ASSERT_NE(Named(other, "flip1"), nullptr);
  EXPECT_EQ(B(Named(other, "flip1"))->param.typed.Type, 2);
  CoDatabaseDispose(&other);

  // Cuts the text just before the flip node's only value. The output block has no Type line, so
  // the search can only find the flip's, and the file then ends with that block open.
  const std::string cut = text.substr(0, text.find("\t\tType 2"));
  other = CoDatabaseAllocate();
  Capture();
  file = fmemopen(const_cast<char*>(cut.data()), cut.size(), "r");
  EXPECT_EQ(CoNodeReadFileOne(file, other), 0);
  std::fclose(file);
  // Searched for and not compared whole, because the cut text still holds the Speed line and its
  // message comes first.
  EXPECT_NE(Captured().find("BatchFlipBNodeRead: Error, the file ends inside the block\n"),
            std::string::npos);
  EXPECT_NE(Named(other, "output1"), nullptr);
  CoDatabaseDispose(&other);
}

TEST_F(BatchBlockTest, PortIdentityRule) {
  const std::string longName(70, 'x');
  struct Case {
    const char* block;
    c_PbUId id;
    std::string name;
    int32_t offset, clipSet;
    const char* message;
  };
  // Each port starts as id {1, 2, 3}, "old", offset 9. It counts as set when the id's host is not
  // 0 or the name is not "None": {5, 6, 7} with "None" gives 1, but ClipID clears the host, and
  // {0, 6, 7} with "None" gives 0. ClipID leaves seconds and microseconds alone, and a block
  // without Offset keeps the 9.
  const Case cases[] = {
      {"ClipUID 0 0 0\nClipName \"None\"\nOffset 0\nEnd", {0, 0, 0}, "None", 0, 0, ""},
      {"ClipUID 0 0 0\nClipName \"shot 12\"\nOffset 0\nEnd", {0, 0, 0}, "shot 12", 0, 1, ""},
      {"ClipUID 5 6 7 ClipName \"None\" End", {5, 6, 7}, "None", 9, 1, ""},
      // Older files: the number is dropped and the clip is found by name only.
      {"ClipUID 5 6 7 ClipID 44 ClipName \"None\" End", {0, 6, 7}, "None", 9, 0, ""},
      {"ClipID 44 ClipName \"shot\" Offset -4 End", {0, 2, 3}, "shot", -4, 1, ""},
      // A name longer than the field keeps its first 63 characters and the block reads on.
      {nullptr, {1, 2, 3}, longName.substr(0, 63), 12, 1,
       "cut to 63 characters\n"},
  };
  // The offset after the name shows that the reader went on to the closing quote: had it stopped
  // at character 63, the seven left over would be taken as a keyword.
  const std::string longBlock = "ClipName \"" + longName + "\" Offset 12 End";
  for (const Case& c : cases) {
    const std::string block = c.block ? c.block : longBlock;
    SCOPED_TRACE(block);
    CoNode* port = Make(BATCH_MATTE_CLIP, "matte");
    B(port)->param.clip = {{1, 2, 3}, "old", 9, 0};
    Capture();
    EXPECT_EQ(Read(port, block), 1);
    const std::string said = Captured();
    if (c.message[0]) {
      EXPECT_NE(said.find(c.message), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    const BNodeClip& clip = B(port)->param.clip;
    EXPECT_EQ(clip.clipId.host, c.id.host);
    EXPECT_EQ(clip.clipId.seconds, c.id.seconds);
    EXPECT_EQ(clip.clipId.microseconds, c.id.microseconds);
    EXPECT_EQ(clip.clipName, c.name);
    EXPECT_EQ(clip.clipOffset, c.offset);
    EXPECT_EQ(clip.clipSet, c.clipSet);
  }
}

// A clip name holding a double quote or a backslash is written escaped and reads back whole,
// the offset after it too; a block written before holds no escapes and reads as it did.
TEST_F(BatchBlockTest, ClipNamesWithQuotesReadBack) {
  CoNode* port = Make(BATCH_FRONT_CLIP, "front");
  // The last name is the hardest one: unescaped, its quote would end the name at x and the End
  // after it would close the block, so the offset would never be read.
  for (const char* name : {"12\" tape", "a\"b", "\"", "a\\b", "x\" End y"}) {
    SCOPED_TRACE(name);
    B(port)->param.clip = {{7, 1000, 2000}, "", -3, 1};
    std::strcpy(B(port)->param.clip.clipName, name);
    const std::string block = Written(port) + "}\n";
    // Everything is overwritten with other values before reading, so what is checked below can
    // only come from the text.
    B(port)->param.clip = {{1, 2, 3}, "old", 9, 0};
    std::string rest;
    Capture();
    EXPECT_EQ(Read(port, block, &rest), 1);
    EXPECT_EQ(Captured(), "");
    EXPECT_EQ(rest, "}");
    const BNodeClip& clip = B(port)->param.clip;
    EXPECT_STREQ(clip.clipName, name);
    EXPECT_EQ(clip.clipOffset, -3);
    EXPECT_EQ(clip.clipId.seconds, 1000);
    EXPECT_EQ(clip.clipSet, 1);
  }
  Capture();
  // The text holds a single backslash before the 2. That is not an escape the reader knows, so the
  // backslash stays in the name.
  EXPECT_EQ(Read(port, "ClipUID 7 1 2\nClipName \"tape\\2\"\nOffset -3\nEnd"), 1);
  EXPECT_EQ(Captured(), "");
  EXPECT_STREQ(B(port)->param.clip.clipName, "tape\\2");
  EXPECT_EQ(B(port)->param.clip.clipOffset, -3);
}

TEST_F(BatchBlockTest, SetupNameRule) {
  const std::string tmp = ZELKO_TEST_TMP;
  // The four libraries share one directory, so only the extension tells their files apart. That is
  // what lets a file present for one kind be missing for another.
  std::strcpy(ColourDirectory, tmp.c_str());
  std::strcpy(KeyDirectory, tmp.c_str());
  std::strcpy(FilterDirectory, tmp.c_str());
  std::strcpy(ActionDirectory, tmp.c_str());
  Touch(tmp + "/present.correct");
  Touch(tmp + "/scene.action");
  Touch(tmp + "/keyed.key");
  Touch(tmp + "/soft.filter");
  const std::string tooLong(1500, 'w');
  struct Case {
    int32_t code;
    std::string word;
    int32_t setupNameSet;
    const char* setupName;
    int32_t state;
    bool message;
  };
  // Three outcomes. "None" gives 0, the node's own name and a dirty state. A usable name gives 2
  // and is kept, dirty if its file exists and missing if not. A refused name gives 0 and the
  // node's own name, but with the missing state and a message. Each node here is called cc1,
  // whatever its kind.
  const Case cases[] = {
      {BATCH_CC, "None", 0, "cc1", BATCH_STATE_DIRTY, false},
      {BATCH_CC, "present", 2, "present", BATCH_STATE_DIRTY, false},
      {BATCH_CC, "warm", 2, "warm", BATCH_STATE_MISSING, false},
      // The library's extension decides: keyed.key is no correction.
      {BATCH_CC, "keyed", 2, "keyed", BATCH_STATE_MISSING, false},
      {BATCH_KEYER, "keyed", 2, "keyed", BATCH_STATE_DIRTY, false},
      {BATCH_KEYER, "present", 2, "present", BATCH_STATE_MISSING, false},
      {BATCH_FILTER, "soft", 2, "soft", BATCH_STATE_DIRTY, false},
      {BATCH_FILTER, "None", 0, "cc1", BATCH_STATE_DIRTY, false},
      {BATCH_ACTION, "scene", 2, "scene", BATCH_STATE_DIRTY, false},
      {BATCH_ACTION, "soft", 2, "soft", BATCH_STATE_MISSING, false},
      // Names that would reach outside the library are refused.
      {BATCH_CC, tmp + "/present", 0, "cc1", BATCH_STATE_MISSING, true},
      {BATCH_CC, "../present", 0, "cc1", BATCH_STATE_MISSING, true},
      {BATCH_CC, "host:present", 0, "cc1", BATCH_STATE_MISSING, true},
      {BATCH_CC, ".present", 0, "cc1", BATCH_STATE_MISSING, true},
      {BATCH_CC, tooLong, 0, "cc1", BATCH_STATE_MISSING, true},
      // An extension of 20 characters may name a file of the library; one of 21 names none.
      {BATCH_CC, "warm.abcdefghijklmnopqrst", 2, "warm.abcdefghijklmnopqrst", BATCH_STATE_MISSING, false},
      {BATCH_KEYER, "warm.abcdefghijklmnopqrstu", 0, "cc1", BATCH_STATE_MISSING, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word.substr(0, 40));
    CoNode* node = Make(c.code, "cc1");
    Capture();
    int32_t read = 0;
    // A name of 1500 characters has to be turned down by the rule itself, not by an exception from
    // building its path. The reader still returns 1, as a refused name does not spoil the rest of
    // the block.
    EXPECT_NO_THROW(read = Read(node, "SetupName " + c.word + "\nEnd"));
    EXPECT_EQ(read, 1);
    // The message must open the captured text. With nothing captured, find gives npos, which is
    // not 0, and so matches a row that expects no message.
    EXPECT_EQ(Captured().find("BatchSetSetupName: Error, ") == 0, c.message);
    EXPECT_EQ(B(node)->setupNameSet, c.setupNameSet);
    EXPECT_STREQ(B(node)->setupName, c.setupName);
    EXPECT_EQ(B(node)->state, c.state);
  }
}

}  // namespace
