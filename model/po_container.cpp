/*
 * Keeps objects in binary search trees, one plain and one height-balanced, and gives strings a
 * buffer that lies inside the object or on the heap. A tree stores its comparison function as a
 * numeric code and looks the pointer up when needed; searches, insertions and removals do nothing
 * without it. A tree holds one reference on each object from insertion until removal or clearing.
 * Writing nests a record for the base class, then puts the class's own data; reading calls
 * poClassRead first and takes that data in the same order. The static objects at the end enter the
 * classes in the class table.
 */
#include "model/po_container.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/po_stream.h"

// ---------------------------------------------------------------------------------------------
// PoContainer

PbError PoContainer::read(PoInput& in) { return poClassRead(in, *this); }

// The container adds no data of its own, so its record holds just the nested PoBase record.
PbError PoContainer::write(PoOutput& out) {
  PoOutput base(out, ClassIdPoBase);
  return PoBase::write(base);
}

// ---------------------------------------------------------------------------------------------
// PoSearchTree

PbError PoSearchNode::write(PoOutput& out) {
  // In-order walk, so objects are stored in ascending order. The explicit stack matters because a
  // plain tree can be as deep as it has objects, which recursion would put on the call stack.
  std::vector<PoSearchNode*> stack;
  PoSearchNode* n = this;
  while (n || !stack.empty()) {
    while (n) { stack.push_back(n); n = n->left; }
    n = stack.back();
    stack.pop_back();
    out.put(n->object);
    n = n->right;
  }
  return 0;
}

PoSearchTree::~PoSearchTree() { clear(); }

// Looks the function up again on each call until its code is registered, then keeps the pointer.
// The cast is unchecked: the function registered under code_ must really be a PoCompareFunction.
bool PoSearchTree::isValid() const {
  if (!compare_) compare_ = reinterpret_cast<PoCompareFunction>(poFunctionCode(code_));
  return compare_ != nullptr;
}

// A positive result means the key sorts after the node, so the search goes right. insert() and
// remove() pass the key first as well; swapping the arguments in one of them would send it down
// the wrong side.
PoBase* PoSearchTree::search(const PoBase* key) const {
  if (!key || !resolved()) return nullptr;
  for (PoSearchNode* n = root_; n;) {
    int c = compare(*key, *n->object);
    if (c == 0) return n->object;
    n = c > 0 ? n->right : n->left;
  }
  return nullptr;
}

// The smallest object is the leftmost node, so no comparison function is needed; an empty tree
// gives null.
PoBase* PoSearchTree::first() const {
  PoSearchNode* n = root_;
  while (n && n->left) n = n->left;
  return n ? n->object : nullptr;
}

PoBase* PoSearchTree::last() const {
  PoSearchNode* n = root_;
  while (n && n->right) n = n->right;
  return n ? n->object : nullptr;
}

// Returns 0 when the object was added, and 1 for null, an unresolved comparison function or an
// object that compares equal to a stored one. The reference is taken only on success, so a refused
// object stays as it was.
int PoSearchTree::insert(PoBase* obj) {
  if (!obj || !resolved()) return 1;
  // Pointing at the link rather than the node lets the root and child links be filled by the same
  // assignment.
  PoSearchNode** at = &root_;
  while (*at) {
    int c = compare(*obj, *(*at)->object);
    if (c == 0) return 1;
    at = c > 0 ? &(*at)->right : &(*at)->left;
  }
  obj->ref();
  *at = new PoSearchNode(obj);
  return 0;
}

// The subtree that takes the place of a removed node.
static PoSearchNode* removeTop(PoSearchNode* n) {
  // With at most one child, that child moves up. Otherwise the in-order successor does, which
  // keeps the ordering.
  if (!n->left) return n->right;
  if (!n->right) return n->left;
  if (!n->right->left) {
    n->right->left = n->left;
    return n->right;
  }
  // The successor is the leftmost node of the right subtree. Removing 5 with children 3 and 8,
  // where 8 has left child 6 and 6 has right child 7: 7 becomes the left child of 8, and 6 takes
  // over 3 and 8.
  PoSearchNode* parent = n->right;
  PoSearchNode* m = parent->left;
  while (m->left) { parent = m; m = m->left; }
  parent->left = m->right;
  m->left = n->left;
  m->right = n->right;
  return m;
}

// Hands the object back only while other references to it remain. Null therefore means either that
// nothing matched or that the tree held the last reference.
PoBase* PoSearchTree::remove(const PoBase* key) {
  if (!key || !resolved()) return nullptr;
  PoSearchNode** at = &root_;
  while (*at) {
    int c = compare(*key, *(*at)->object);
    if (c == 0) break;
    at = c > 0 ? &(*at)->right : &(*at)->left;
  }
  if (!*at) return nullptr;
  PoSearchNode* n = *at;
  *at = removeTop(n);
  PoBase* obj = n->object;
  delete n;
  return obj->unref() > 0 ? obj : nullptr;
}

void PoSearchTree::forEach(void (*fn)(PoBase*, void*), void* data) {
  std::vector<PoSearchNode*> stack;
  PoSearchNode* n = root_;
  while (n || !stack.empty()) {
    while (n) { stack.push_back(n); n = n->left; }
    n = stack.back();
    stack.pop_back();
    // Read before the call, so the walk never touches n after fn returns. Ancestors still on the
    // stack are visited later, so fn must not delete them.
    PoSearchNode* right = n->right;
    fn(n->object, data);
    n = right;
  }
}

void PoSearchTree::clear(PoSearchNode* node) {
  // Post-order: both subtrees, then the node itself.
  std::vector<std::pair<PoSearchNode*, bool>> stack;
  if (node) stack.push_back({node, false});
  while (!stack.empty()) {
    // A copy, since the pushes below may move the vector's storage; hence the flag is set through
    // stack.back(). Each node is met twice: first to queue its children, then to be freed.
    auto [n, expanded] = stack.back();
    if (!expanded) {
      stack.back().second = true;
      if (n->right) stack.push_back({n->right, false});
      if (n->left) stack.push_back({n->left, false});
      continue;
    }
    stack.pop_back();
    n->object->unref();
    delete n;
  }
}

void PoSearchTree::clear() {
  // The root is emptied first, so anything set off by an unref() finds an empty tree rather than
  // one half freed.
  PoSearchNode* r = root_;
  root_ = nullptr;
  clear(r);
}

PbError PoSearchTree::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoContainer);
    PoContainer::write(base);
  }
  // The code goes before the objects because read() must know the ordering before it can insert
  // them.
  out << int(code_);
  if (root_) root_->write(out);
  return 0;
}

PbError PoSearchTree::read(PoInput& in) {
  poClassRead(in, *this);
  int code = code_;
  in >> code;
  if (code != code_) {
    // A pointer resolved for the former code would order the objects wrongly, so it is dropped;
    // isValid() is then called for its side effect of looking up the new one.
    code_ = code;
    compare_ = nullptr;
  }
  isValid();
  while (!in.eof()) {
    int64_t before = in.remaining();
    PoBase* obj = in.get();
    if (obj) {
      // The tree refuses duplicates, and everything if the comparison function is unknown; such
      // objects go back to the stream.
      if (insert(obj) != 0) in.release(obj);
    }
    // A get() that consumed nothing would otherwise repeat for ever.
    if (in.remaining() == before) break;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// PoAvlTree

PoAvlNode* PoAvlTree::rotateLeft(PoAvlNode* a) {
  PoAvlNode* b = a->r();
  a->right = b->left;
  b->left = a;
  // balance is the right height minus the left height, and a's new value comes first because b's
  // depends on it. With a at 2 and b at 1 both end at 0. With b at 0, possible after a removal, a
  // ends at 1 and b at -1, and the subtree keeps its height.
  int32_t ab = a->balance - 1 - (b->balance > 0 ? b->balance : 0);
  a->balance = ab;
  b->balance = b->balance - 1 + (ab < 0 ? ab : 0);
  return b;
}

PoAvlNode* PoAvlTree::rotateRight(PoAvlNode* a) {
  PoAvlNode* b = a->l();
  a->left = b->right;
  b->right = a;
  int32_t ab = a->balance + 1 - (b->balance < 0 ? b->balance : 0);
  a->balance = ab;
  b->balance = b->balance + 1 + (ab > 0 ? ab : 0);
  return b;
}

PoAvlNode* PoAvlTree::balance(PoAvlNode* n) {
  // Expects n at -2 or 2. A child leaning the opposite way is rotated first, as one rotation alone
  // would only shift the imbalance: inserting 1, 3, 2 leaves 1 at 2 and 3 at -1, so 2 is lifted
  // over 3 and then over 1.
  if (n->balance < 0) {
    if (n->l()->balance > 0) n->left = rotateLeft(n->l());
    return rotateRight(n);
  }
  if (n->r()->balance < 0) n->right = rotateRight(n->r());
  return rotateLeft(n);
}

PoAvlNode* PoAvlTree::insertAt(PoAvlNode* n, PoBase* obj) {
  int c = compare(*obj, *n->object);
  // Null reports a duplicate. Callers return it before changing a link or balance, so the tree
  // stays untouched.
  if (c == 0) return nullptr;
  if (c > 0) {
    if (n->right) {
      int32_t old = n->r()->balance;
      PoAvlNode* r = insertAt(n->r(), obj);
      if (!r) return nullptr;
      n->right = r;
      // The subtree grew only if its balance changed to a nonzero value. A change to 0 means the
      // shorter side filled up or a rotation restored the former height.
      if (r->balance != old && r->balance != 0) n->balance++;
    } else {
      n->right = new PoAvlNode(obj);
      n->balance++;
    }
  } else {
    if (n->left) {
      int32_t old = n->l()->balance;
      PoAvlNode* l = insertAt(n->l(), obj);
      if (!l) return nullptr;
      n->left = l;
      if (l->balance != old && l->balance != 0) n->balance--;
    } else {
      n->left = new PoAvlNode(obj);
      n->balance--;
    }
  }
  if (n->balance < -1 || n->balance > 1) return balance(n);
  return n;
}

int PoAvlTree::insert(PoBase* obj) {
  if (!obj || !resolved()) return 1;
  if (!root_) {
    obj->ref();
    root_ = new PoAvlNode(obj);
    return 0;
  }
  PoAvlNode* r = insertAt(static_cast<PoAvlNode*>(root_), obj);
  if (!r) return 1;
  obj->ref();
  root_ = r;
  return 0;
}

PoAvlNode* PoAvlTree::balanceRight(PoAvlNode* n, int32_t old) {
  // Called after a removal on the right, with the child's earlier balance. That side is shorter if
  // it is now empty or its balance went from nonzero to 0; an unchanged balance, as when the key
  // was not found, changes nothing here.
  if (!n->right || (n->r()->balance != old && n->r()->balance == 0)) {
    n->balance--;
    if (n->balance < -1) return balance(n);
  }
  return n;
}

PoAvlNode* PoAvlTree::balanceLeft(PoAvlNode* n, int32_t old) {
  if (!n->left || (n->l()->balance != old && n->l()->balance == 0)) {
    n->balance++;
    if (n->balance > 1) return balance(n);
  }
  return n;
}

// Detaches the smallest node of the subtree and returns the rebalanced rest, which is null if that
// node was alone.
PoAvlNode* PoAvlTree::removeLeft(PoAvlNode* n, PoAvlNode*& leftmost) {
  if (!n->left) {
    leftmost = n;
    return n->r();
  }
  int32_t old = n->l()->balance;
  n->left = removeLeft(n->l(), leftmost);
  return balanceLeft(n, old);
}

PoAvlNode* PoAvlTree::removeNode(PoAvlNode* n, const PoBase* key, PoAvlNode*& removed) {
  int c = compare(*key, *n->object);
  if (c == 0) {
    removed = n;
    if (!n->left) return n->r();
    if (!n->right) return n->l();
    int32_t old = n->r()->balance;
    PoAvlNode* s = nullptr;
    PoAvlNode* right = removeLeft(n->r(), s);
    // The successor takes over the removed node's links and balance, then is corrected for the
    // right subtree it came from, whose balance was saved beforehand.
    s->left = n->left;
    s->right = right;
    s->balance = n->balance;
    return balanceRight(s, old);
  }
  if (c > 0) {
    if (!n->right) return n;
    int32_t old = n->r()->balance;
    n->right = removeNode(n->r(), key, removed);
    return balanceRight(n, old);
  }
  if (!n->left) return n;
  int32_t old = n->l()->balance;
  n->left = removeNode(n->l(), key, removed);
  return balanceLeft(n, old);
}

PoBase* PoAvlTree::remove(const PoBase* key) {
  if (!key || !resolved() || !root_) return nullptr;
  PoAvlNode* removed = nullptr;
  PoAvlNode* r = removeNode(static_cast<PoAvlNode*>(root_), key, removed);
  if (!removed) return nullptr;
  root_ = r;
  PoBase* obj = removed->object;
  delete removed;
  return obj->unref() > 0 ? obj : nullptr;
}

PbError PoAvlTree::write(PoOutput& out) {
  PoOutput base(out, ClassIdPoSearchTree);
  return PoSearchTree::write(base);
}

PbError PoAvlTree::read(PoInput& in) { return poClassRead(in, *this); }

// ---------------------------------------------------------------------------------------------
// PoReference

PbError PoReference::read(PoInput& in) { return poClassRead(in, *this); }

PbError PoReference::write(PoOutput& out) {
  PoOutput base(out, ClassIdPoBase);
  return PoBase::write(base);
}

// ---------------------------------------------------------------------------------------------
// PoString

// Room for `capacity` characters and the terminator, zeroed, holding the first `capacity`
// characters of `text`: the object's own buffer for short texts (most names and comments are
// short or empty), the heap for longer ones. The current text is released first, so `text`
// must not point into it.
void PoString::replace(unsigned capacity, const char* text) {
  release();
  capacity_ = capacity;
  if (capacity < sizeof short_) {
    text_ = short_;
    memset(short_, 0, sizeof short_);
  } else {
    text_ = new char[size_t(capacity) + 1];
    memset(text_, 0, size_t(capacity) + 1);
  }
  if (text) memcpy(text_, text, strnlen(text, capacity));
}

void PoString::release() {
  // text_ points at short_ exactly when capacity_ is below the size of short_; that buffer must
  // never reach delete[].
  if (text_ != short_) delete[] text_;
  text_ = short_;
  capacity_ = 0;
  short_[0] = 0;
}

// More room, the text kept and the new room zeroed.
void PoString::grow(unsigned capacity) {
  const size_t n = strnlen(text_, capacity_);
  // Callers ask for more than capacity_, so a request that fits short_ means the text already lies
  // there and need not be copied.
  if (capacity < sizeof short_) {
    memset(short_ + n, 0, sizeof short_ - n);
    capacity_ = capacity;
    return;
  }
  char* p = new char[size_t(capacity) + 1];
  memset(p, 0, size_t(capacity) + 1);
  memcpy(p, text_, n);
  release();
  text_ = p;
  capacity_ = capacity;
}

PoString::PoString() { short_[0] = 0; }
PoString::PoString(char c) { replace(1); text_[0] = c; }
PoString::PoString(unsigned capacity) { replace(capacity); }
PoString::PoString(const char* text) { replace(text ? uint32_t(strlen(text)) : 0, text); }
PoString::PoString(const PoString& o) : PoBase(o) { replace(uint32_t(strlen(o.text_)), o.text_); }
PoString::~PoString() { release(); }

// An index at or past capacity_, the terminator included, yields a shared dummy character that is
// zeroed on each such access, so writes to it are lost.
char& PoString::operator[](unsigned i) {
  static char outside;
  if (i < capacity_) return text_[i];
  outside = 0;
  return outside;
}

PoString& PoString::operator=(const char* text) {
  if (text == text_) return *this;
  // Null also gives up the buffer, whereas an empty text keeps the capacity.
  if (!text) {
    replace(0);
    return *this;
  }
  size_t n = strlen(text);
  if (n > capacity_ && n < sizeof short_) {
    // Short texts stay in this string's own buffer, where the text itself may lie.
    memmove(short_, text, n);
    memset(short_ + n, 0, sizeof short_ - n);
    capacity_ = uint32_t(n);
  } else if (n > capacity_) {
    char* p = new char[n + 1];
    memcpy(p, text, n);
    p[n] = 0;
    release();
    text_ = p;
    capacity_ = uint32_t(n);
  } else {
    // The text may be part of this string, hence memmove: assigning "abcd" from its own third
    // character gives "cd" and leaves the capacity at 4.
    memmove(text_, text, n);
    text_[n] = 0;
  }
  return *this;
}

PoString& PoString::operator+=(const PoString& o) {
  size_t a = strlen(text_), b = strlen(o.text_);
  std::string tail(o.text_, b);
  // Grows to the exact length, so repeated appends of longer texts allocate each time.
  if (a + b > capacity_) grow(uint32_t(a + b));
  memcpy(text_ + a, tail.data(), b);
  text_[a + b] = 0;
  return *this;
}

PbError PoString::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  // The length, then the text with its 0 byte.
  const unsigned n = unsigned(strlen(text_));
  out << n;
  out.write(text_, n + 1);
  return 0;
}

PbError PoString::read(PoInput& in) {
  poClassRead(in, *this);
  // The length excludes the terminator. It is widened to 64 bits for the check below, because
  // 4294967295 + 1 would wrap to 0 in 32 bits and pass.
  unsigned length = 0;
  if (in.remaining() < 4) return 1;
  in >> length;
  // The text and its terminator must lie within the record.
  if (int64_t(length) + 1 > in.remaining()) {
    char what[96];
    snprintf(what, sizeof what, "a text of %u characters where %lld bytes remain", length,
             static_cast<long long>(in.remaining()));
    in.corruptRecord(what);
    return 1;
  }
  // The stored characters are read before the buffer is made, so a damaged stream can never
  // make it larger than the data actually present.
  char chunk[4096];
  if (length <= sizeof chunk) {
    if (in.read(chunk, length) != length) return 1;
    char terminator;
    in >> terminator;
    replace(length);
    // Copying stops at an embedded 0, though the capacity stays at the stored length.
    memcpy(text_, chunk, strnlen(chunk, length));
    return 0;
  }
  std::string text;
  // A length of 10000 is read as 4096, 4096 and 1808. The old text is replaced only once all of it
  // has arrived.
  for (uint32_t left = length; left > 0;) {
    unsigned n = left < sizeof chunk ? left : unsigned(sizeof chunk);
    if (in.read(chunk, n) != n) return 1;
    text.append(chunk, n);
    left -= n;
  }
  char terminator;
  in >> terminator;
  replace(length);
  memcpy(text_, text.data(), strnlen(text.data(), length));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Registration

PoBase* createPoContainer() { return new PoContainer; }
// The qualified call bypasses virtual dispatch and reads just this class's part, even when obj is
// of a derived class.
PbError readPoContainer(PoInput& in, PoBase* obj) {
  return static_cast<PoContainer*>(obj)->PoContainer::read(in);
}
PoBase* createPoSearchTree() { return new PoSearchTree; }
PbError readPoSearchTree(PoInput& in, PoBase* obj) {
  return static_cast<PoSearchTree*>(obj)->PoSearchTree::read(in);
}
PoBase* createPoAvlTree() { return new PoAvlTree; }
PbError readPoAvlTree(PoInput& in, PoBase* obj) {
  return static_cast<PoAvlTree*>(obj)->PoAvlTree::read(in);
}
PoBase* createPoReference() { return new PoReference; }
PbError readPoReference(PoInput& in, PoBase* obj) {
  return static_cast<PoReference*>(obj)->PoReference::read(in);
}
PoBase* createPoString() { return new PoString; }
PbError readPoString(PoInput& in, PoBase* obj) {
  return static_cast<PoString*>(obj)->PoString::read(in);
}

// Both functions in a row must belong to the same class, since the reader casts the object without
// checking it.
static PoClass classPoReference(ClassIdPoReference, "PoReference", createPoReference,
                                readPoReference, ClassIdPoReference);
static PoClass classPoContainer(ClassIdPoContainer, "PoContainer", createPoContainer,
                                readPoContainer, ClassIdPoContainer);
static PoClass classPoSearchTree(ClassIdPoSearchTree, "PoSearchTree", createPoSearchTree,
                                 readPoSearchTree, ClassIdPoSearchTree);
static PoClass classPoAvlTree(ClassIdPoAvlTree, "PoAvlTree", createPoAvlTree, readPoAvlTree,
                              ClassIdPoAvlTree);
static PoClass classPoString(ClassIdPoString, "PoString", createPoString, readPoString,
                             ClassIdPoString);
