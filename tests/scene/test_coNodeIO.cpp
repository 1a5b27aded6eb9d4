// The scene file: the written bytes of a small graph with a shared child, its read-back into
// a fresh database and its rewrite, a branch whose nodes hang under parents outside it, the
// writer's refusals, the reader's faults (each keeping the nodes read before it), the words
// it passes over, a scene embedded in a larger file, and the kind registry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "channels/chIO.h"
#include "channels/chPath.h"
#include "scene/coAxis.h"
#include "scene/coLight.h"
#include "scene/coNodeIO.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_tmp.h"

namespace {

// The kinds of these tests: "Axis" nodes (3D, with a block of one tagged number) and "Light"
// nodes (no 3D part, no block).
std::map<const CoNode*, int32_t> Tags;

int32_t writeTag(CoNode* node, FILE* file) {
  ChPutIntToken(file, "Tag", Tags[node]);
  return 1;
}
int32_t readTag(CoNode* node, FILE* file) {
  static CoNode* reading;
  reading = node;
  static const char* const words[] = {"Tag", "}", nullptr};
  return ChTokenParseFile(file, words, [](FILE* f, int index) {
    if (index == 1) return 1;
    int32_t value;
    if (!ChGetInt(f, &value)) return -1;
    Tags[reading] = value;
    return 0;
  });
}
CoNode* axisIn(CoDatabase* db, const char* name) {
  CoNode* node = CoNodeAllocate(db, name, CO_NODE_AXIS, 1);
  node->readSpecificsHook = readTag;
  node->writeSpecificsHook = writeTag;
  return node;
}
int32_t isAxis(CoNode* node) { return CoNodeGetType(node) == CO_NODE_AXIS; }
int32_t isLight(CoNode* node) { return CoNodeGetType(node) == CO_NODE_LIGHT; }
CoNode* newAxis() { return axisIn(CoNodeReadGetDatabase(), ""); }
CoNode* newLight() { return CoNodeAllocate(CoNodeReadGetDatabase(), "", CO_NODE_LIGHT, 0); }

// What a file holds, read whole.
std::string written(CoNode* top, int32_t* result = nullptr) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&bytes, &size);
  CoNodeSaveHeader(file);
  const int32_t r = CoNodeSaveFileOne(file, top);
  std::fclose(file);
  if (result) *result = r;
  std::string text(bytes, size);
  std::free(bytes);
  return text;
}
// The text with the creation date's words left out.
std::string undated(const std::string& text) {
  const size_t at = text.find("CreationDate ");
  if (at == std::string::npos) return text;
  return text.substr(0, at + 13) + text.substr(text.find('\n', at));
}

class SceneFile : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    CoNodeIOAddMethod("Axis", isAxis, newAxis);
    CoNodeIOAddMethod("Light", isLight, newLight);
  }
  void TearDown() override {
    if (other) CoDatabaseDispose(&other);
    SceneTest::TearDown();
    Tags.clear();
  }
  // root -> A, B; A -> C, D; B -> C (A first among C's parents).
  void buildGraph() {
    // Made in the order they are written, so that the file's numbers are the same again
    // when the file is read back.
    a = axisIn(db, "A"), c = CoNodeAllocate(db, "C", CO_NODE_LIGHT, 0);
    d = axisIn(db, "D"), b = CoNodeAllocate(db, "B", CO_NODE_LIGHT, 0);
    ASSERT_TRUE(CoNodeAddChild(a, c) && CoNodeAddChild(b, c) && CoNodeAddChild(a, d));
    const int16_t positions[5][2] = {{0, 0}, {-3, 70}, {10, -32768}, {32767, 5}, {40, 70}};
    CoNode* nodes[5] = {root, a, c, d, b};
    for (int i = 0; i < 5; ++i) nodes[i]->PosX = positions[i][0], nodes[i]->PosY = positions[i][1];
    CoNodeSetMotionPathMode(a, 1);
    CoNodeSetMotionPathMode(d, 0);
    CoNodeFlag(a, HIDDEN | SCHEMATIC_HIDDEN | SELECTED);
    CoNodeFlag(c, HIDDEN);
    Tags[a] = 7, Tags[d] = -2;
  }
  // Reads the text into a fresh database.
  int32_t read(const std::string& text, CoDatabase* into = nullptr) {
    if (!into) {
      if (!other) other = CoDatabaseAllocate();
      into = other;
    }
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    float version = 0;
    if (text.rfind("ConcreteFileVersion", 0) == 0) CoNodeReadHeader(file, &version);
    const int32_t result = CoNodeReadFileOne(file, into);
    std::fclose(file);
    return result;
  }
  CoNode* find(const char* name) const {
    for (int32_t i = 0; i < CoDatabaseGetSize(other); ++i)
      if (std::string(CoNodeGetName(CoDatabaseGetNode(other, i))) == name) return CoDatabaseGetNode(other, i);
    return nullptr;
  }
  std::string otherNodes() const {
    std::string s;
    for (int32_t i = 0; i < CoDatabaseGetSize(other); ++i)
      s += std::string(s.empty() ? "" : " ") + CoNodeGetName(CoDatabaseGetNode(other, i));
    return s;
  }

  CoNode *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  CoDatabase* other = nullptr;
};

const char kGraph[] =
    "ConcreteFileVersion 1.0\n"
    "CreationDate \n"
    "\n"
    "\n"
    "Node Group\n\tName scene\n\tNumber 0\n\tChild 1\n\tChild 4\n\tPosX 0\n\tPosY 0\n"
    "\tFlags SCHEMATIC_HIDDEN\n\tSpecifics\n\t{\n\t}\nEnd\n"
    "Node Axis\n\tName A\n\tNumber 1\n\tChild 2\n\tChild 3\n\tMotionPath yes\n\tPosX -3\n\tPosY 70\n"
    "\tFlags HIDDEN&SCHEMATIC_HIDDEN\n\tSpecifics\n\t{\n\t\tTag 7\n\t}\nEnd\n"
    "Node Light\n\tName C\n\tNumber 2\n\tPosX 10\n\tPosY -32768\n\tFlags HIDDEN\n\tSpecifics\n\t{\n\t}\nEnd\n"
    "Node Axis\n\tName D\n\tNumber 3\n\tMotionPath no\n\tPosX 32767\n\tPosY 5\n"
    "\tSpecifics\n\t{\n\t\tTag -2\n\t}\nEnd\n"
    "Node Light\n\tName B\n\tNumber 4\n\tChild 2\n\tPosX 40\n\tPosY 70\n\tSpecifics\n\t{\n\t}\nEnd\n"
    "ConcreteEnd\n";

TEST_F(SceneFile, ASharedChildIsWrittenOnceUnderItsFirstParent) {
  buildGraph();
  int32_t result = 0;
  const std::string text = written(root, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(undated(text), kGraph);
  // The date is one line of its own.
  const size_t at = text.find("CreationDate ") + 13;
  EXPECT_EQ(text.find('\n', at) - at, 24u);
}

TEST_F(SceneFile, AFileReadBackHoldsTheSameGraphAndWritesTheSameBytes) {
  buildGraph();
  const std::string text = written(root);
  ASSERT_EQ(read(text), 1) << CoNodeReadGetError();
  EXPECT_STREQ(CoNodeReadGetError(), "");
  EXPECT_EQ(otherNodes(), "scene A C D B");
  CoNode *ra = find("A"), *rb = find("B"), *rc = find("C"), *rd = find("D");
  ASSERT_TRUE(ra && rb && rc && rd);
  EXPECT_EQ(Children(CoDatabaseGetRoot(other)), "A B");
  EXPECT_EQ(Children(ra), "C D");
  EXPECT_EQ(Parents(rc), "A B");
  EXPECT_EQ(CoNodeCompareFlag(ra, -1), HIDDEN | SCHEMATIC_HIDDEN);  // other bits are not kept
  EXPECT_EQ(CoNodeGetMotionPathMode(ra), 1);
  EXPECT_EQ(CoNodeGetMotionPathMode(rd), 0);
  EXPECT_EQ(rc->PosY, -32768);
  EXPECT_EQ(Tags[ra], 7);
  EXPECT_EQ(Tags[rd], -2);
  EXPECT_EQ(undated(written(CoDatabaseGetRoot(other))), kGraph);
}

TEST_F(SceneFile, ABranchKeepsTheNodesWhoseFirstParentIsOutsideIt) {
  buildGraph();
  // C hangs under A first, which is not in B's branch: C is written under B all the same,
  // so that B's Child line names a record.
  const std::string text = written(b);
  EXPECT_NE(text.find("Name C"), std::string::npos);
  ASSERT_EQ(read(text), 1) << CoNodeReadGetError();
  EXPECT_EQ(otherNodes(), "scene B C");
  EXPECT_EQ(Children(find("B")), "C");
}

TEST_F(SceneFile, TheWriterRefusesNodesThatWouldNotReadBack) {
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {{"no kind", CO_NODE_SHADOW}, {"two words", CO_NODE_LIGHT}, {"", CO_NODE_LIGHT}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CoNode* node = CoNodeAllocate(db, k.name, k.type, 0);
    int32_t result = 1;
    const std::string text = written(root, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text.find("Node"), std::string::npos);
    CoNodeDispose(&node);
  }
  EXPECT_EQ(CoNodeSaveFileOne(nullptr, root), 0);
  EXPECT_EQ(CoNodeSaveFileOne(stdout, nullptr), 0);
}

TEST_F(SceneFile, ABadFileFailsWithItsFaultAndKeepsTheNodesRead) {
  const std::string light = "Node Light\n\tName L\n\tNumber 5\n\tSpecifics\n\t{\n\t}\nEnd\n";
  struct Case {
    const char* name;
    std::string text;
    const char* nodes;  // in the database after the read
    const char* error;  // part of the reason
  } cases[] = {
      {"a kind nobody registered", light + "Node Teapot\n\tName T\nEnd\nConcreteEnd\n", "scene L", "Teapot"},
      {"no end marker", light, "scene L", "ConcreteEnd"},
      {"a record cut short", light + "Node Light\n\tName M\n\tNumber", "scene L M", "Number"},
      {"a child number of no node", light + "Node Light\n\tName M\n\tNumber 6\n\tChild 9\nEnd\nConcreteEnd\n",
       "scene L M", "child 9"},
      {"an unknown flag", light + "Node Light\n\tName M\n\tFlags HIDDEN&BOLD\nEnd\nConcreteEnd\n", "scene L M",
       "Flags"},
      {"the flag table's end row", "Node Light\n\tName M\n\tFlags END_OF_TABLE\nEnd\nConcreteEnd\n", "scene M",
       "Flags"},
      {"a block its kind cannot read", light + "Node Axis\n\tName X\n\tSpecifics\n\t{\n\t\tTag\n", "scene L X",
       "Specifics"},
      {"a name longer than a name may be", light + "Node Light\n\tName " + std::string(1100, 'n') + "\nEnd\n",
       "scene L ", "name"},
      {"a record without a name", light + "Node Light\n\tNumber 6\nEnd\nConcreteEnd\n", "scene L ", "no name"},
      {"a name that starts with a NUL byte", light + "Node Light\n" + std::string("\tName \v\0\0\0ne\n", 13) + "End\nConcreteEnd\n",
       "scene L ", "name"},
      {"a node linked under itself", "Node Light\n\tName M\n\tNumber 6\n\tChild 6\nEnd\nConcreteEnd\n", "scene M",
       "linked"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (other) CoDatabaseDispose(&other);
    EXPECT_EQ(read(k.text), 0);
    EXPECT_EQ(otherNodes(), k.nodes);
    EXPECT_NE(std::string(CoNodeReadGetError()).find(k.error), std::string::npos) << CoNodeReadGetError();
  }
  // The links read before the fault are made.
  if (other) CoDatabaseDispose(&other);
  EXPECT_EQ(read("Node Light\n\tName P\n\tNumber 1\n\tChild 2\nEnd\nNode Light\n\tName Q\n\tNumber 2\nEnd\n"), 0);
  EXPECT_EQ(Children(find("P")), "Q");
  EXPECT_EQ(CoNodeReadFileOne(nullptr, db), 0);
}

TEST_F(SceneFile, TheReaderPassesOverWordsItDoesNotKnowAndRenamesTheRoot) {
  const std::string text =
      "stray words ChannelFileName chan\n"
      "Node Group\n\tName top\n\tNumber 3\n\tChild 8\n\tChild 9\n\tNode ConcreteEnd ChannelFileName\n"
      "\tSpecifics { odd } End\n"
      "between records\n"
      "Node Light\n\tName M\n\tNumber 9\nEnd\n"
      "Node Light\n\tName L\n\tNumber 8\n\tSpecifics\n\t{\n\t\tunread words\n\t}\nEnd\n"
      "ConcreteEnd\n";
  ASSERT_EQ(read(text), 1) << CoNodeReadGetError();
  EXPECT_EQ(otherNodes(), "top M L");
  EXPECT_EQ(CoDatabaseGetRoot(other)->Number, 3);
  // The root's children in the order of its Child lines, not of the records.
  EXPECT_EQ(Children(CoDatabaseGetRoot(other)), "L M");
}

TEST_F(SceneFile, AnEmbeddedSceneIsReadFromItsHeaderToItsEndMarker) {
  buildGraph();
  const std::string path = std::string(ZELKO_TEST_TMP) + "/embedded.scene";
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("Module Test\n#\n# node database\n#\n", file);
  CoNodeSaveHeader(file);
  ASSERT_EQ(CoNodeSaveFileOne(file, root), 1);
  std::fputs("AfterScene 1\n", file);
  std::fclose(file);

  other = CoDatabaseAllocate();
  file = CoNodeReadOpenFile(path.c_str());
  ASSERT_NE(file, nullptr);
  float version = 0;
  ASSERT_EQ(CoNodeReadHeader(file, &version), 1);
  EXPECT_EQ(version, 1.0f);
  ASSERT_EQ(CoNodeReadFileOne(file, other), 1);
  char next[32];
  ASSERT_EQ(ChGetString(file, next), 1);
  EXPECT_STREQ(next, "AfterScene");
  CoNodeCloseFile(file);
  EXPECT_EQ(CoDatabaseGetSize(other), 5);

  // The whole-file forms, and a second load that adds its nodes beside the first's.
  const std::string whole = std::string(ZELKO_TEST_TMP) + "/whole.scene";
  ASSERT_EQ(CoNodeSaveFile(whole.c_str(), root), 1);
  ASSERT_EQ(CoNodeReadFile(whole.c_str(), other), 1);
  EXPECT_EQ(CoDatabaseGetSize(other), 9);
  EXPECT_EQ(CoNodeReadFile((whole + ".none").c_str(), other), 0);
  EXPECT_EQ(CoNodeSaveFile((std::string(ZELKO_TEST_TMP) + "/none/x").c_str(), root), 0);
  {
    // An error raised while a kind is read goes on past the whole-file read, which closes the
    // file first: the lowest free descriptor, which the file took, is free again.
    CoNodeIOAddMethod("Raising", [](CoNode*) -> int32_t { return 0; },
                      []() -> CoNode* { throw ErrorUnwind(373, false); });
    const std::string raising = whole + ".raising";
    std::ofstream(raising) << "ConcreteFileVersion 1.0\nCreationDate x\n\nNode Raising\nEnd\nConcreteEnd\n";
    const int lowest = open("/dev/null", O_RDONLY);
    close(lowest);
    EXPECT_THROW(CoNodeReadFile(raising.c_str(), other), ErrorUnwind);
    const int after = open("/dev/null", O_RDONLY);
    EXPECT_EQ(after, lowest);
    close(after);
  }
  {
    // A file the disk cut short is no saved scene.
    const FileSizeLimit limit(32);
    EXPECT_EQ(CoNodeSaveFile((whole + ".cut").c_str(), root), 0);
  }
  // A link planted at the name is not written through.
  const std::string target = whole + ".target", link = whole + ".link";
  std::remove(link.c_str());
  { std::ofstream(target) << "kept"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(CoNodeSaveFile(link.c_str(), root), 0);
  std::ifstream kept(target);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "kept");
  {
    // A scene the writer refuses (a name that would not read back) leaves the earlier file.
    const auto contents = [&] {
      std::ifstream in(whole);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = contents();
    CoNode* bad = CoNodeAllocate(CoNodeGetDatabase(root), "two words", CO_NODE_LIGHT, 0);
    EXPECT_EQ(CoNodeSaveFile(whole.c_str(), root), 0);
    EXPECT_EQ(contents(), before);
    CoNodeDispose(&bad);
  }
  // Without a header there are no nodes and no end marker.
  float unread = 5;
  FILE* empty = fmemopen(const_cast<char*>("Node Light"), 10, "r");
  EXPECT_EQ(CoNodeReadHeader(empty, &unread), 0);
  EXPECT_EQ(unread, 5);
  std::fclose(empty);
}

// A node whose block cannot all be written (its motion path holds a number no reader takes)
// fails the save, and the earlier file, holding the path's key, stays.
TEST_F(SceneFile, ANodeWhosePathCannotBeWrittenFailsTheSaveAndKeepsTheEarlierFile) {
  struct Case {
    const char* name;
    CoNode* (*make)(CoDatabase*, const char*);
    ChPathStruct* (*path)(CoNode*);
  } const cases[] = {
      {"axis", CoAxisAllocate, [](CoNode* n) { return CoAxisGet(n)->path; }},
      {"light", CoLightAllocate, [](CoNode* n) { return CoLightGet(n)->path; }},
  };
  const std::string whole = std::string(ZELKO_TEST_TMP) + "/unwritable-path.scene";
  const auto contents = [&] {
    std::ifstream in(whole);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.make(db, k.name);
    ASSERT_NE(node, nullptr);
    ChPathStruct* path = k.path(node);
    const float position[3] = {1, 2, 3};
    ASSERT_NE(ChPathAddKey(path, 4, position), nullptr);
    ASSERT_EQ(CoNodeSaveFile(whole.c_str(), root), 1);
    const std::string before = contents();
    path->first->pos[0] = NAN;
    int32_t result = 1;
    written(root, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CoNodeSaveFile(whole.c_str(), root), 0);
    EXPECT_EQ(contents(), before);
    CoNodeDispose(&node);
  }
}

TEST_F(SceneFile, AKindRegisteredAgainKeepsItsPlaceAndTakesTheNewFunctions) {
  const CoPointerList* methods = CoNodeIOGetMethods();
  const int32_t count = CoPointerListGetSize(methods);
  CoNode* light = CoNodeAllocate(db, "L", CO_NODE_LIGHT, 0);
  EXPECT_STREQ(CoNodeIOGetKindName(light), "Light");
  // "Axis" comes first: accepting lights too, it names them.
  CoNodeIOAddMethod("Axis", [](CoNode*) -> int32_t { return 1; }, newAxis);
  EXPECT_EQ(CoPointerListGetSize(methods), count);
  EXPECT_STREQ(CoNodeIOGetKindName(light), "Axis");
  CoNodeIOAddMethod("Axis", isAxis, newAxis);
  EXPECT_STREQ(CoNodeIOGetKindName(light), "Light");
  EXPECT_STREQ(CoNodeIOGetKindName(root), "Group");
  EXPECT_EQ(CoNodeIOGetKindName(CoNodeAllocate(db, "S", CO_NODE_SHADOW, 0)), nullptr);
}

}  // namespace
