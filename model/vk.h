// The in-house class library: a reference-counted base, a growable array with its collection
// interface and iterators, a copy-on-write string and the status record that the clip-library
// and archive code returns.
#pragma once

#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

using VkBool = int32_t;
using VkCollectionPosition = int32_t;  // 0 the first entry, any other value the last

// Counts the holders of a shared object. The creator holds the first reference, inc adds one and
// dec deletes the object at 0, so an object released through dec must come from new. The count
// does not travel with the contents: a copy starts at 1, and an object assigned to keeps its own
// count.
class VkReferenceCounted {
 public:
  VkReferenceCounted() = default;
  VkReferenceCounted(const VkReferenceCounted&) {}
  VkReferenceCounted& operator=(const VkReferenceCounted&) { return *this; }
  virtual ~VkReferenceCounted() = default;

  int32_t inc() { return ++count_; }
  int32_t dec() {
    // The result is kept in n because count_ is gone once the object has deleted itself.
    int32_t n = --count_;
    if (n == 0) delete this;
    return n;
  }
  int32_t count() const { return count_; }

 private:
  int32_t count_ = 1;
};

class VkStream;

class VkStreamable {
 public:
  virtual ~VkStreamable() = default;
  virtual void insert(VkStream&) {}
  virtual void extract(VkStream&) {}
};

template <class T> class VkIterator;

template <class T>
class VkIteratorEng : public VkReferenceCounted {
 public:
  virtual const class VkCollectionBase* collection() const { return nullptr; }
  virtual operator VkBool() const = 0;
  virtual VkBool valid() const = 0;
  virtual VkBool operator++() = 0;
  virtual VkBool operator++(int) = 0;
  virtual VkBool operator--() = 0;
  virtual VkBool operator--(int) = 0;
  virtual T& item() = 0;
  virtual int32_t index() const = 0;
  virtual VkBool goTo(unsigned i) = 0;
  virtual VkBool goTo(const T& v) = 0;
  virtual void reset(VkCollectionPosition p) = 0;
};

// A handle on an iteration engine; copies share the engine.
template <class T>
class VkIterator {
 public:
  // Takes over the engine's first reference without inc, so the caller must not release it as
  // well. Moving one copy of the handle moves the others, since the position lives in the engine.
  explicit VkIterator(VkIteratorEng<T>* eng) : eng_(eng) {}
  VkIterator(const VkIterator& o) : eng_(o.eng_), extra_(o.extra_) {
    if (eng_) eng_->inc();
    if (extra_) extra_->inc();
  }
  VkIterator& operator=(const VkIterator& o) {
    if (this == &o) return *this;
    if (o.eng_) o.eng_->inc();
    if (o.extra_) o.extra_->inc();
    release();
    eng_ = o.eng_;
    extra_ = o.extra_;
    return *this;
  }
  ~VkIterator() { release(); }

  operator VkBool() const { return eng_->valid(); }
  VkBool valid() const { return eng_->valid(); }
  VkBool operator++() { return ++*eng_; }
  VkBool operator++(int) { return (*eng_)++; }
  VkBool operator--() { return --*eng_; }
  VkBool operator--(int) { return (*eng_)--; }
  T& item() { return eng_->item(); }
  int32_t index() const { return eng_->index(); }
  VkBool goTo(unsigned i) { return eng_->goTo(i); }
  VkBool goTo(const T& v) { return eng_->goTo(v); }
  void reset(VkCollectionPosition p) { eng_->reset(p); }

 private:
  void release() {
    if (eng_) eng_->dec();
    if (extra_) extra_->dec();
    eng_ = nullptr;
    extra_ = nullptr;
  }
  VkIteratorEng<T>* eng_;
  VkReferenceCounted* extra_ = nullptr;
};

template <class T>
class VkCollection : public VkReferenceCounted, public VkStreamable {
 public:
  // Both insertions stay visible: into a stream, and of an item.
  using VkStreamable::insert;
  virtual VkIterator<T> iterator() const = 0;
  // The other collection may be this one: its items are then taken before any changes, so
  // every item goes in (or out) once.
  virtual void add(const VkCollection<T>& other) {
    if (&other == this) {
      for (const T& v : snapshot()) insert(v);
      return;
    }
    for (VkIterator<T> it = other.iterator(); it.valid(); ++it) insert(it.item());
  }
  virtual void remove(const VkCollection<T>& other) {
    if (&other == this) {
      for (const T& v : snapshot()) remove(v);
      return;
    }
    for (VkIterator<T> it = other.iterator(); it.valid(); ++it) remove(it.item());
  }
  virtual VkBool empty() const = 0;
  virtual int32_t entries() const = 0;
  virtual VkBool contains(const T& v) const = 0;
  virtual void insert(const T& v) = 0;
  // Gives the position of the first equal item, or entries() if there is none, so a miss is found
  // by comparing with entries() and not with -1.
  virtual int32_t index(const T& v) const {
    int32_t i = 0;
    for (VkIterator<T> it = iterator(); it.valid(); ++it, ++i)
      if (it.item() == v) return i;
    return entries();
  }
  virtual T& operator[](unsigned i) = 0;
  virtual int32_t remove(const T& v) = 0;
  virtual T removeAt(unsigned i) = 0;
  virtual void removeAll() = 0;
  virtual VkCollection<T>* clone() const = 0;

 private:
  std::vector<T> snapshot() const {
    std::vector<T> items;
    for (VkIterator<T> it = iterator(); it.valid(); ++it) items.push_back(it.item());
    return items;
  }
};

// Holds max_ + 1 slots, of which 0 through end_ are entries; end_ is -1 when there are none.
// operator[] and data() reach slots without making them entries, while insert, remove, contains
// and the iterator go by end_.
template <class T>
class VkArray : public VkCollection<T> {
 public:
  explicit VkArray(unsigned maxIndex = 15, VkBool fill = 0, T fillWith = T())
      : data_(new T[size_t(maxIndex) + 1]), max_(maxIndex), fill_(fill), fillWith_(fillWith) {
    if (fill_) for (size_t i = 0; i <= max_; ++i) data_[i] = fillWith_;
  }
  VkArray(const VkArray& o)
      : VkCollection<T>(), data_(new T[size_t(o.max_) + 1]), max_(o.max_), end_(o.end_) {
    // Copies every slot, not just the entries: VkStringRef stores its text through data() and
    // leaves end_ at -1.
    for (size_t i = 0; i <= max_; ++i) data_[i] = o.data_[i];
  }
  VkArray& operator=(const VkArray& o) {
    if (this == &o) return *this;
    // The new block is allocated before the old one is deleted, so a failed allocation leaves this
    // array unchanged.
    T* p = new T[size_t(o.max_) + 1];
    for (size_t i = 0; i <= o.max_; ++i) p[i] = o.data_[i];
    delete[] data_;
    data_ = p;
    max_ = o.max_;
    end_ = o.end_;
    return *this;
  }
  ~VkArray() override { delete[] data_; }

  VkIterator<T> iterator() const override;
  VkBool empty() const override { return end_ == -1; }
  int32_t entries() const override { return end_ + 1; }
  VkBool contains(const T& v) const override {
    for (int32_t i = 0; i <= end_; ++i)
      if (data_[i] == v) return 1;
    return 0;
  }
  void insert(const T& v) override {
    // Does not grow the array: with max_ 15 the entries reach index 14 and later items are
    // ignored, so room has to be made with setMaxIndex beforehand.
    if (end_ + 1 < int64_t(max_)) data_[++end_] = v;
  }
  T& operator[](unsigned i) override {
    // The limit is max_, not end_, so unused slots can be reached. An index past it yields one
    // element shared by all arrays of this type and reset on each such call; a value written there
    // does not last.
    if (i > max_) {
      std::cerr << "Error: VkArray<T>::operator[] index out of bounds." << " Attempt to access "
                << i << " when max is " << max_ << "\n";
      static T outside;
      outside = T();
      return outside;
    }
    return data_[i];
  }
  const T& at(unsigned i) const { return data_[i <= max_ ? i : max_]; }
  int32_t remove(const T& v) override {
    // v may be one of the entries, which the compaction overwrites.
    const T value = v;
    // One pass packs the kept entries to the front; k never passes i, so no unread entry is
    // overwritten. Removing 1 from 1, 2, 1, 3 leaves 2, 3 and returns 2.
    int32_t removed = 0, k = 0;
    for (int32_t i = 0; i <= end_; ++i) {
      if (data_[i] == value) ++removed;
      else data_[k++] = data_[i];
    }
    end_ -= removed;
    return removed;
  }
  T removeAt(unsigned i) override {
    // An index outside the entries returns T(), which looks the same as a stored default value.
    if (end_ < 0 || int64_t(i) > end_) return T();
    T v = data_[i];
    for (int32_t k = int32_t(i); k < end_; ++k) data_[k] = data_[k + 1];
    --end_;
    return v;
  }
  void removeAll() override {
    delete[] data_;
    // One slot remains, so index 0 still exists for operator[]. With max_ at 0, insert takes
    // nothing until setMaxIndex makes room.
    data_ = new T[1]();
    max_ = 0;
    end_ = -1;
  }
  VkCollection<T>* clone() const override { return new VkArray<T>(15); }

  unsigned maxIndex() const { return max_; }
  int32_t end() const { return end_; }
  // Nothing is checked here: e has to lie between -1 and max_, because the loops over entries rely
  // on it.
  void setEnd(int32_t e) { end_ = e; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  void setMaxIndex(unsigned m) { setMaxIndex(m, fill_, fillWith_); }
  void setMaxIndex(unsigned m, VkBool fill, T fillWith) {
    if (m == max_) return;
    T* p = new T[size_t(m) + 1];
    // Keeps the slots both sizes share: going from 15 to 20 keeps 16 slots, and 16 through 20 are
    // filled only if fill is set.
    size_t keep = (m < max_ ? m : max_) + size_t(1);
    for (size_t i = 0; i < keep; ++i) p[i] = data_[i];
    if (fill) for (size_t i = keep; i <= m; ++i) p[i] = fillWith;
    delete[] data_;
    data_ = p;
    max_ = m;
    if (end_ > int64_t(m)) end_ = int32_t(m);
  }
  // Moves the elements from index `from` through the maximum index by `distance` places; a
  // positive distance first grows the array by as much.
  void shift(unsigned from, int distance) {
    if (from > max_ || distance == 0) return;
    if (distance > 0) {
      unsigned oldMax = max_;
      setMaxIndex(max_ + unsigned(distance));
      // Runs from the top down so that no slot is overwritten before it has moved. With max_ 3,
      // from 1 and distance 2, slot 3 goes to 5, 2 to 4 and 1 to 3; slots 1 and 2 keep their old
      // contents. end_ does not change.
      for (int64_t i = oldMax; i >= int64_t(from); --i) data_[i + distance] = data_[i];
      return;
    }
    unsigned d = unsigned(-distance);
    // Elements that would land below index 0 are not moved, and the last d slots keep their old
    // contents.
    for (size_t i = from; i <= max_; ++i)
      if (i >= d) data_[i - d] = data_[i];
  }

 private:
  T* data_;
  unsigned max_;
  int32_t end_ = -1;
  VkBool fill_ = 0;
  T fillWith_ = T();
};

// Refers to the array without holding a reference count on it, so the array must outlive the
// iterator. The end is read anew on each call, so entries added or removed during a walk change
// where it stops.
template <class T>
class VkArrayIterator : public VkIteratorEng<T> {
 public:
  explicit VkArrayIterator(const VkArray<T>& a) : array_(a) {}
  operator VkBool() const override { return valid(); }
  VkBool valid() const override { return index_ >= 0 && index_ <= array_.end(); }
  VkBool operator++() override { ++index_; return valid(); }
  VkBool operator++(int) override { VkBool was = valid(); ++index_; return was; }
  VkBool operator--() override { --index_; return index_ >= 0; }
  VkBool operator--(int) override { VkBool was = index_ >= 0; --index_; return was; }
  // A position below 0 reads slot 0. The const_cast is needed because item returns a writable T&
  // even though the array is held as const.
  T& item() override { return const_cast<VkArray<T>&>(array_)[unsigned(index_ < 0 ? 0 : index_)]; }
  int32_t index() const override { return index_; }
  VkBool goTo(unsigned i) override { index_ = int32_t(i); return valid(); }
  VkBool goTo(const T& v) override {
    for (int32_t i = 0; i <= array_.end(); ++i)
      if (array_.at(unsigned(i)) == v) { index_ = i; return 1; }
    return 0;
  }
  void reset(VkCollectionPosition p) override {
    // With no entries both choices give 0, where valid() is false.
    index_ = p == 0 || array_.end() < 0 ? 0 : array_.end();
  }

 private:
  const VkArray<T>& array_;
  int32_t index_ = 0;
};

template <class T>
VkIterator<T> VkArray<T>::iterator() const {
  return VkIterator<T>(new VkArrayIterator<T>(*this));
}

// The shared text of VkString copies.
class VkStringRef : public VkReferenceCounted {
 public:
  // The array is made without fill, so slot 0 has no defined value until the terminator is written
  // here.
  VkStringRef() : chars(15, 0, 0) { chars[0] = 0; }
  VkStringRef(const VkStringRef& o) : VkReferenceCounted(), chars(o.chars), size(o.size) {}

  void set(const char* text, unsigned n);
  void append(const char* text, unsigned n);
  void append(char c);

  VkArray<char> chars;
  unsigned size = 1;  // characters plus the terminator

 private:
  void room(unsigned newSize) {
    // Keeps size below the maximum index. The 16 spare slots save a new block for each added
    // character: size 15 raises the maximum from 15 to 31, and size 31 raises it to 47.
    if (newSize >= chars.maxIndex()) chars.setMaxIndex(newSize + 16);
  }
};

using StripFrom = int32_t;  // 0 the start, 1 the end, 2 both ends

// A string that shares its text with its copies until one of them changes. ref_ is never null, so
// the methods use it unchecked. A new method that writes to the characters must call detach first,
// or the change shows in the copies too.
class VkString {
 public:
  VkString() : ref_(new VkStringRef) {}
  VkString(const char* text);
  VkString(const VkString& o) : ref_(o.ref_) { ref_->inc(); }
  virtual ~VkString() { ref_->dec(); }

  VkString& operator=(const VkString& o);
  VkString& operator=(const char* text);

  // The pointer leads into the counted text, so it may no longer be valid once this string is
  // changed or destroyed.
  operator const char*() const { return ref_->chars.data(); }
  const char* text() const { return ref_->chars.data(); }
  unsigned length() const { return ref_->size - 1; }
  VkBool null() const { return length() == 0; }
  char operator()(unsigned i) const { return i < length() ? text()[i] : 0; }
  VkString operator()(unsigned start, unsigned n) const;
  int asInteger() const;
  // Copies the text into a buffer of `size` bytes, cut to fit and always terminated.
  char* assignTo(char* buffer, size_t size) const;

  bool operator==(const VkString& o) const;
  bool operator!=(const VkString& o) const { return !(*this == o); }
  // Ordering uses strcmp and stops at a zero byte, while == compares the full length.
  bool operator<(const VkString& o) const { return strcmp(text(), o.text()) < 0; }
  bool operator>(const VkString& o) const { return strcmp(text(), o.text()) > 0; }
  bool operator<=(const VkString& o) const { return strcmp(text(), o.text()) <= 0; }
  bool operator>=(const VkString& o) const { return strcmp(text(), o.text()) >= 0; }
  bool operator==(const char* o) const;
  bool operator!=(const char* o) const { return !(*this == o); }
  bool operator<(const char* o) const { return strcmp(text(), o ? o : "") < 0; }
  bool operator>(const char* o) const { return strcmp(text(), o ? o : "") > 0; }
  bool operator<=(const char* o) const { return strcmp(text(), o ? o : "") <= 0; }
  bool operator>=(const char* o) const { return strcmp(text(), o ? o : "") >= 0; }

  VkString& operator+=(const VkString& o);
  VkString& operator+=(const char* text);
  VkString& operator+=(char c);
  VkString operator+(const VkString& o) const { VkString s(text()); s += o; return s; }
  VkString operator+(const char* o) const { VkString s(text()); s += o; return s; }
  VkString operator+(char c) const { VkString s(text()); s += c; return s; }
  VkString prepend(const VkString& o);

  VkString toUpper();
  VkString toLower();
  VkString capitalize();
  VkString strip(StripFrom from, char c);

  unsigned first(char c, unsigned start = 0) const;
  unsigned last(char c, unsigned start = 0) const;
  unsigned count(char c, unsigned start = 0) const;
  unsigned index(const VkString& o) const;
  // index reports a miss as length(), so a smaller value means a match.
  VkBool contains(const VkString& o) const { return index(o) < length(); }

  void readToDelim(std::istream& is, char delim);

  // The shared text's count (for inspection).
  int32_t shares() const { return ref_->count(); }
  unsigned maxIndex() const { return ref_->chars.maxIndex(); }

 private:
  void detach();
  VkStringRef* ref_;
};

VkString operator+(const char* a, const VkString& b);
VkString toUpper(const VkString& s);
VkString toLower(const VkString& s);
VkString capitalize(const VkString& s);
std::ostream& operator<<(std::ostream& os, const VkString& s);
std::istream& operator>>(std::istream& is, VkString& s);
VkString intToString(int v);

// Starts out as a success. fail sets the flag, code and message together, and no method sets them
// back, so a new operation needs a new VkStatus.
struct VkStatus {
  VkStatus() = default;
  void fail(unsigned c, const VkString& m) {
    success = 0;
    code = c;
    message = m;
  }

  VkBool success = 1;
  unsigned code = 0;
  VkString message;
};
