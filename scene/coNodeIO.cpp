// The scene file's kind registry, writer and reader, over the keyword-token layer.
#include "scene/coNodeIO.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "base/library_path.h"
#include "channels/chIO.h"
#include "scene/coIntList.h"
#include "scene/coPointerList.h"

namespace {

constexpr int32_t kListStep = 5;
constexpr size_t kWordSize = 1024;  // names and kind names: at most 1023 characters
constexpr int32_t kSavedFlags = HIDDEN | SCHEMATIC_HIDDEN;

CoPointerList* Methods = nullptr;

// Reader keywords, by index.
enum Keyword {
  kNode, kName, kNumber, kChild, kPosX, kPosY, kFlags, kMotionPath, kChannelFileName, kSpecifics, kEnd,
  kConcreteEnd,
};
const char* const kKeywords[] = {"Node",       "Name",            "Number",    "Child", "PosX",
                                 "PosY",       "Flags",           "MotionPath", "ChannelFileName",
                                 "Specifics",  "End",             "ConcreteEnd", nullptr};
const char* const kHeaderKeywords[] = {"ConcreteFileVersion", nullptr};

// One node read from the file and the link numbers of its children.
struct PendingLink {
  CoNode* node;
  CoIntList* children;
};

// The reader's state: one read at a time.
struct Reader {
  CoDatabase* database = nullptr;
  CoNode* node = nullptr;
  PendingLink* entry = nullptr;
  CoPointerList* pending = nullptr;
  char error[256] = "";
} R;

void fail(const char* format, ...) {
  if (R.error[0]) return;  // the first fault is the one reported
  va_list args;
  va_start(args, format);
  std::vsnprintf(R.error, sizeof R.error, format, args);
  va_end(args);
}

const char* nameOf(const CoNode* node) {
  const char* name = CoNodeGetName(node);
  return name ? name : "";
}

void freePending() {
  for (int32_t i = 0; i < CoPointerListGetSize(R.pending); ++i) {
    auto* entry = static_cast<PendingLink*>(CoPointerListGet(R.pending, i));
    CoIntListDispose(&entry->children);
    std::free(entry);
  }
  CoPointerListClear(R.pending);
  R.entry = nullptr;
}

CoNodeIOMethod* findMethod(const char* name) {
  for (int32_t i = 0; i < CoPointerListGetSize(Methods); ++i) {
    auto* method = static_cast<CoNodeIOMethod*>(CoPointerListGet(Methods, i));
    if (std::strcmp(method->name, name) == 0) return method;
  }
  return nullptr;
}

// A word the reader takes back as it was written: not empty, no white space, within the
// reader's buffer.
bool readableWord(const char* word) {
  if (!word || !word[0] || std::strlen(word) >= kWordSize) return false;
  for (const char* c = word; *c; ++c)
    if (std::isspace(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The writer's walk. Every node of the branch is written once, parent before children,
// children in order: under its first parent, or where it is first reached when that parent
// lies outside the branch, so that every "Child" line of the file names a record of it.
class BranchWriter {
 public:
  BranchWriter(CoDatabase* database, CoNode* top) : top_(top) {
    const int32_t size = CoDatabaseGetSize(database);
    inBranch_.assign(size_t(size), 0);
    written_.assign(size_t(size), 0);
    std::vector<CoNode*> stack{top};
    while (!stack.empty()) {
      CoNode* node = stack.back();
      stack.pop_back();
      if (!contains(node) || inBranch_[size_t(node->Number)]) continue;
      inBranch_[size_t(node->Number)] = 1;
      branch_.push_back(node);
      for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) stack.push_back(CoNodeGetChild(node, i));
    }
  }

  bool readable() const {
    for (CoNode* node : branch_)
      if (!readableWord(CoNodeIOGetKindName(node)) || !readableWord(CoNodeGetName(node))) return false;
    return true;
  }

  // False when a node's own writer refused part of its block (a channel or a path no reader
  // takes); the rest of the branch is still written.
  bool write(FILE* file) {
    bool whole = true;
    std::vector<std::pair<CoNode*, CoNode*>> stack{{top_, nullptr}};  // node, reached from
    while (!stack.empty()) {
      auto [node, from] = stack.back();
      stack.pop_back();
      if (!contains(node) || written_[size_t(node->Number)]) continue;
      CoNode* first = CoNodeGetParent(node, 0);
      const bool firstInBranch = first && contains(first) && inBranch_[size_t(first->Number)];
      if (node != top_ && from != first && firstInBranch) continue;
      written_[size_t(node->Number)] = 1;
      whole = writeRecord(file, node) && whole;
      for (int32_t i = CoNodeGetNumChildren(node) - 1; i >= 0; --i) stack.push_back({CoNodeGetChild(node, i), node});
    }
    return whole;
  }

 private:
  bool contains(const CoNode* node) const { return node && node->Number >= 0 && size_t(node->Number) < inBranch_.size(); }

  static bool writeRecord(FILE* file, CoNode* node) {
    ChSetIndentOffset(0);
    ChSetIndentLevel(0);
    ChPutStringToken(file, "Node", CoNodeIOGetKindName(node));
    ChSetIndentLevel(1);
    ChPutStringToken(file, "Name", CoNodeGetName(node));
    ChPutIntToken(file, "Number", node->Number);
    for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i) ChPutIntToken(file, "Child", CoNodeGetChild(node, i)->Number);
    if (node->node3D) ChPutBooleanToken(file, "MotionPath", CoNodeGetMotionPathMode(node) != 0);
    ChPutIntToken(file, "PosX", node->PosX);
    ChPutIntToken(file, "PosY", node->PosY);
    ChPutFlagsToken(file, "Flags", node->flags, CoNodeFlagNames);
    ChPutString(file, "Specifics");
    ChPutString(file, "{");
    ChSetIndentOffset(2);
    ChSetIndentLevel(0);
    const bool written = CoNodeWrite(node, file) != 0;
    ChSetIndentOffset(0);
    ChSetIndentLevel(1);
    ChPutString(file, "}");
    ChSetIndentLevel(0);
    ChPutString(file, "End");
    return written;
  }

  CoNode* top_;
  std::vector<char> inBranch_, written_;
  std::vector<CoNode*> branch_;
};

// The words of one node record up to its "End".
int recordWord(FILE* file, int index) {
  CoNode* node = R.node;
  int32_t value = 0;
  switch (index) {
    case kName: {
      char name[kWordSize];
      if (!ChGetString(file, name)) return fail("the name of a \"%s\" record cannot be read", nameOf(node)), -1;
      CoNodeSetName(node, name, 0);
      return 0;
    }
    case kNumber:
      if (!ChGetInt(file, &value)) return fail("the Number of \"%s\" cannot be read", nameOf(node)), -1;
      node->Number = value;
      return 0;
    case kChild:
      if (!ChGetInt(file, &value)) return fail("a Child of \"%s\" cannot be read", nameOf(node)), -1;
      CoIntListAdd(R.entry->children, value);
      return 0;
    case kPosX:
    case kPosY:
      if (!ChGetInt(file, &value)) return fail("the position of \"%s\" cannot be read", nameOf(node)), -1;
      (index == kPosX ? node->PosX : node->PosY) = int16_t(value);
      return 0;
    case kFlags: {
      // Only the table's names: the token layer's end row is no flag.
      int32_t bits = 0;
      if (!ChGetFlagsToken(file, nullptr, &bits, CoNodeFlagNames) || (bits & ~kSavedFlags))
        return fail("the Flags of \"%s\" hold an unknown name", nameOf(node)), -1;
      CoNodeFlag(node, bits);
      return 0;
    }
    case kMotionPath: {
      char word[kWordSize];
      if (!ChGetString(file, word)) return fail("the MotionPath of \"%s\" cannot be read", nameOf(node)), -1;
      CoNodeSetMotionPathMode(node, std::strcmp(word, "yes") == 0 ? 1 : 0);
      return 0;
    }
    case kSpecifics:
      if (!CoNodeRead(node, file)) return fail("the Specifics of \"%s\" cannot be read", nameOf(node)), -1;
      return 0;
    case kEnd:
      return 1;
    default:  // Node, ChannelFileName and ConcreteEnd mean nothing inside a record
      return 0;
  }
}

// The node for a kind name of the file: the root for "Group", else a new node of the kind.
CoNode* nodeOfKind(const char* kind) {
  if (std::strcmp(kind, "Group") == 0) return CoDatabaseGetRoot(R.database);
  CoNodeIOMethod* method = findMethod(kind);
  return method && method->create ? method->create() : nullptr;
}

int fileWord(FILE* file, int index) {
  if (index == kConcreteEnd) return 1;
  if (index != kNode) return 0;
  char kind[kWordSize];
  if (!ChGetString(file, kind)) return fail("a Node line ends without its kind"), -1;
  CoNode* node = nodeOfKind(kind);
  if (!node) return fail("no node of kind \"%s\" can be made", kind), -1;
  auto* entry = static_cast<PendingLink*>(std::malloc(sizeof(PendingLink)));
  CoIntList* children = CoIntListAllocate(kListStep);
  if (!entry || !children) {
    std::free(entry);
    CoIntListDispose(&children);
    return fail("memory is exhausted"), -1;
  }
  *entry = {node, children};
  CoPointerListAdd(R.pending, entry);
  R.node = node;
  R.entry = entry;
  if (ChTokenParseFile(file, kKeywords, recordWord) != 1)
    return fail("the record of \"%s\" ends without End", nameOf(node)), -1;
  // A record without a Name line, or whose name word starts with a NUL byte, leaves a node
  // with no name, which no file can hold: the scene would load and then fail to save.
  if (!readableWord(CoNodeGetName(node))) return fail("a \"%s\" record has no name", kind), -1;
  return 0;
}

// Links every pending node under its parent by the child numbers read; false at the first
// number that names no node of the file or a link the graph refuses.
bool resolveLinks() {
  const int32_t n = CoPointerListGetSize(R.pending);
  // The first node read under each number.
  std::unordered_map<int32_t, CoNode*> byNumber;
  byNumber.reserve(size_t(n));
  for (int32_t j = 0; j < n; ++j) {
    CoNode* node = static_cast<PendingLink*>(CoPointerListGet(R.pending, j))->node;
    byNumber.emplace(node->Number, node);
  }
  for (int32_t i = 0; i < n; ++i) {
    auto* entry = static_cast<PendingLink*>(CoPointerListGet(R.pending, i));
    for (int32_t k = 0; k < CoIntListGetSize(entry->children); ++k) {
      const int32_t number = CoIntListGet(entry->children, k);
      const auto found = byNumber.find(number);
      CoNode* child = found == byNumber.end() ? nullptr : found->second;
      if (!child) return fail("child %d of \"%s\" names no node of the file", number, nameOf(entry->node)), false;
      const int32_t held = CoNodeFindChild(entry->node, child);
      if (held != -1) {
        // A new node already hangs under the root: taken away, it is hung back last, so that
        // the root's children follow the file's order.
        if (entry->node == CoDatabaseGetRoot(R.database) && CoNodeGetNumParents(child) == 1)
          CoNodeRemoveChild(entry->node, held);
        continue;
      }
      if (!CoNodeAddChild(entry->node, child))
        return fail("\"%s\" cannot be linked under \"%s\"", nameOf(child), nameOf(entry->node)), false;
    }
  }
  return true;
}

}  // namespace

void CoNodeIOAddMethod(const char* name, CoNodeIORecogniser recognise, CoNodeIOCreator create) {
  if (!name) return;
  if (CoNodeIOMethod* known = findMethod(name)) {
    known->recognise = recognise;
    known->create = create;
    return;
  }
  if (!Methods && !(Methods = CoPointerListAllocate(kListStep))) return;
  auto* method = static_cast<CoNodeIOMethod*>(std::malloc(sizeof(CoNodeIOMethod)));
  char* copy = strdup(name);
  if (!method || !copy) {
    std::free(method);
    std::free(copy);
    return;
  }
  *method = {copy, recognise, create};
  if (!CoPointerListInsert(Methods, method, CoPointerListGetSize(Methods))) {
    std::free(copy);
    std::free(method);
  }
}

const CoPointerList* CoNodeIOGetMethods() { return Methods; }

const char* CoNodeIOGetKindName(CoNode* node) {
  if (!node) return nullptr;
  if (CoNodeGetType(node) == CO_NODE_GROUP) return "Group";
  for (int32_t i = 0; i < CoPointerListGetSize(Methods); ++i) {
    auto* method = static_cast<CoNodeIOMethod*>(CoPointerListGet(Methods, i));
    if (method->recognise && method->recognise(node)) return method->name;
  }
  return nullptr;
}

// Made as every file the program writes for the user: never through a planted link.
FILE* CoNodeSaveOpenFile(const char* path) { return path ? LibraryCreateFile(path) : nullptr; }

void CoNodeSaveHeader(FILE* file) {
  if (!file) return;
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutString(file, "ConcreteFileVersion 1.0");
  // The date's own line end leaves an empty line behind it.
  const std::time_t now = std::time(nullptr);
  char date[64] = "\n";
  ctime_r(&now, date);
  ChPutStringToken(file, "CreationDate", date);
  ChPutCR(file);
}

int32_t CoNodeSaveFileOne(FILE* file, CoNode* node) {
  if (!file || !node) return 0;
  CoDatabase* database = CoNodeGetDatabase(node);
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) CoDatabaseGetNode(database, i)->Number = i;
  BranchWriter branch(database, node);
  if (!branch.readable()) return 0;
  const bool whole = branch.write(file);
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutString(file, "ConcreteEnd");
  return whole ? 1 : 0;
}

int32_t CoNodeSaveFile(const char* path, CoNode* node) {
  FILE* file = CoNodeSaveOpenFile(path);
  if (!file) return 0;
  CoNodeSaveHeader(file);
  // A scene refused (one that would not read back, or a node whose block could not all be
  // written) replaces no earlier file; nor does a file whose text did not all reach it (a full
  // disk).
  if (!CoNodeSaveFileOne(file, node)) {
    LibraryAbandonFile(file);
    return 0;
  }
  return LibraryCloseFile(file) ? 1 : 0;
}

FILE* CoNodeReadOpenFile(const char* path) { return path ? std::fopen(path, "r") : nullptr; }

int32_t CoNodeReadHeader(FILE* file, float* version) {
  if (!file || !version) return 0;
  if (ChTokenParseFile(file, kHeaderKeywords, [](FILE*, int) { return 1; }) != 1) return 0;
  if (!ChGetFloat(file, version)) return 0;
  ChGetLine(file);  // the rest of the version line
  ChGetLine(file);  // the creation date
  return 1;
}

int32_t CoNodeReadFileOne(FILE* file, CoDatabase* database) {
  if (!file || !database) return 0;
  R.error[0] = 0;
  for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i) CoDatabaseGetNode(database, i)->Number = -1;
  if (!R.pending && !(R.pending = CoPointerListAllocate(kListStep))) return 0;
  freePending();
  R.database = database;
  const bool records = ChTokenParseFile(file, kKeywords, fileWord) == 1;
  if (!records) fail("the file ends before ConcreteEnd");
  // Whatever was read is linked, even after a fault.
  const bool links = resolveLinks();
  freePending();
  return records && links ? 1 : 0;
}

int32_t CoNodeReadFile(const char* path, CoDatabase* database) {
  FILE* file = CoNodeReadOpenFile(path);
  if (!file) return 0;
  float version = 0;
  CoNodeReadHeader(file, &version);  // a file without one yields no nodes and fails below
  int32_t result = 0;
  try {
    result = CoNodeReadFileOne(file, database);
  } catch (...) {
    // A reader hook may raise an error: the file is closed before it goes on.
    CoNodeCloseFile(file);
    throw;
  }
  CoNodeCloseFile(file);
  return result;
}

void CoNodeCloseFile(FILE* file) {
  if (file) std::fclose(file);
}

CoDatabase* CoNodeReadGetDatabase() { return R.database; }

const char* CoNodeReadGetError() { return R.error; }

int32_t CoNodeReadLayer(FILE* file, int32_t* layer) {
  constexpr int32_t LayerMax = 32767;
  int32_t n = 0;
  if (!ChGetInt(file, &n) || n < 0 || n > LayerMax + 1) return 0;
  *layer = n - 1;
  return 1;
}
