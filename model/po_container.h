// Persistent containers: the container base, the binary search tree and the balanced (AVL)
// tree that keeps the stream tables and the live-object registries, the back-reference object
// and the persistent text.
#pragma once

#include <cstdint>

#include "model/po_base.h"

class PoContainer : public PoBase {
 public:
  int whatIs() const override { return ClassIdPoContainer; }
  bool isA(int id) const override { return id == ClassIdPoContainer || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  virtual void forEach(void (*fn)(PoBase*, void*), void* data) { (void)fn; (void)data; }
  virtual bool isEmpty() const { return true; }
  virtual void clear() {}
};

class PoSearchNode {
 public:
  explicit PoSearchNode(PoBase* o) : object(o) {}
  virtual ~PoSearchNode() = default;
  // Writes the objects of this subtree in ascending order.
  virtual PbError write(PoOutput& out);

  PoSearchNode* left = nullptr;
  PoSearchNode* right = nullptr;
  PoBase* object;
};

class PoAvlNode : public PoSearchNode {
 public:
  explicit PoAvlNode(PoBase* o) : PoSearchNode(o) {}
  PoAvlNode* l() const { return static_cast<PoAvlNode*>(left); }
  PoAvlNode* r() const { return static_cast<PoAvlNode*>(right); }

  int32_t balance = 0;  // height of the right subtree minus height of the left
};

// Holds one reference on every object it contains. Walks and clearing are iterative, so an
// unbalanced tree of any shape never exhausts the stack.
class PoSearchTree : public PoContainer {
 public:
  PoSearchTree() : PoSearchTree(FunctionCodeSortByUId) {}
  explicit PoSearchTree(int code) : code_(code) {}
  ~PoSearchTree() override;
  PoSearchTree(const PoSearchTree&) = delete;
  PoSearchTree& operator=(const PoSearchTree&) = delete;

  int whatIs() const override { return ClassIdPoSearchTree; }
  bool isA(int id) const override { return id == ClassIdPoSearchTree || PoContainer::isA(id); }
  bool isValid() const override;
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  void forEach(void (*fn)(PoBase*, void*), void* data) override;
  bool isEmpty() const override { return root_ == nullptr; }
  void clear() override;

  virtual PoBase* search(const PoBase* key) const;
  // The object search would find for a key that `order` stands for: `order(object)` ranks the
  // key against an object as the tree's compare function would. Lookups by a field need no key
  // object made and taken down for them.
  template <class Order>
  PoBase* searchBy(Order&& order) const {
    if (!resolved()) return nullptr;
    for (PoSearchNode* n = root_; n;) {
      const int c = order(*n->object);
      if (c == 0) return n->object;
      n = c > 0 ? n->right : n->left;
    }
    return nullptr;
  }
  virtual PoBase* first() const;
  virtual PoBase* last() const;
  virtual int insert(PoBase* obj);
  virtual PoBase* remove(const PoBase* key);
  virtual void clear(PoSearchNode* node);

  int32_t comparisonCode() const { return code_; }
  const PoSearchNode* root() const { return root_; }

 protected:
  bool resolved() const { return isValid(); }
  int compare(const PoBase& a, const PoBase& b) const { return compare_(a, b); }

  PoSearchNode* root_ = nullptr;
  int32_t code_;
  mutable PoCompareFunction compare_ = nullptr;
};

class PoAvlTree : public PoSearchTree {
 public:
  PoAvlTree() : PoSearchTree(FunctionCodeSortByUId) {}
  explicit PoAvlTree(int code) : PoSearchTree(code) {}

  int whatIs() const override { return ClassIdPoAvlTree; }
  bool isA(int id) const override { return id == ClassIdPoAvlTree || PoSearchTree::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  int insert(PoBase* obj) override;
  PoBase* remove(const PoBase* key) override;

  const PoAvlNode* avlRoot() const { return static_cast<const PoAvlNode*>(root_); }

 private:
  PoAvlNode* insertAt(PoAvlNode* n, PoBase* obj);
  PoAvlNode* removeNode(PoAvlNode* n, const PoBase* key, PoAvlNode*& removed);
  PoAvlNode* removeLeft(PoAvlNode* n, PoAvlNode*& leftmost);
  static PoAvlNode* balance(PoAvlNode* n);
  static PoAvlNode* balanceLeft(PoAvlNode* n, int32_t old);
  static PoAvlNode* balanceRight(PoAvlNode* n, int32_t old);
  static PoAvlNode* rotateLeft(PoAvlNode* a);
  static PoAvlNode* rotateRight(PoAvlNode* a);
};

// Stands for the object whose identifier it carries: the back-reference record of the
// streams and the key of lookups by identifier.
class PoReference : public PoBase {
 public:
  PoReference() = default;
  explicit PoReference(const PbUId& id) { uid_ = id; }

  int whatIs() const override { return ClassIdPoReference; }
  bool isA(int id) const override { return id == ClassIdPoReference || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
};

class PoString : public PoBase {
 public:
  PoString();
  explicit PoString(char c);
  explicit PoString(unsigned capacity);
  PoString(const char* text);
  PoString(const PoString& o);
  ~PoString() override;

  int whatIs() const override { return ClassIdPoString; }
  bool isA(int id) const override { return id == ClassIdPoString || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  char& operator[](unsigned i);
  PoString& operator=(const PoString& o) { return *this = o.text_; }
  PoString& operator=(const char* text);
  PoString& operator+=(const PoString& o);

  const char* text() const { return text_; }
  unsigned capacity() const { return capacity_; }

 private:
  void replace(unsigned capacity, const char* text = nullptr);
  void release();
  void grow(unsigned capacity);

  uint32_t capacity_ = 0;
  char* text_ = short_;
  char short_[16];
};

PoBase* createPoContainer();
PbError readPoContainer(PoInput& in, PoBase* obj);
PoBase* createPoSearchTree();
PbError readPoSearchTree(PoInput& in, PoBase* obj);
PoBase* createPoAvlTree();
PbError readPoAvlTree(PoInput& in, PoBase* obj);
PoBase* createPoReference();
PbError readPoReference(PoInput& in, PoBase* obj);
PoBase* createPoString();
PbError readPoString(PoInput& in, PoBase* obj);
