/*
 * Carries out the copy-on-write string operations. Copies of a VkString point to one counted
 * VkStringRef; a method that edits in place first calls detach, which gives the string a text of
 * its own if others share it, and then works on the character array. Assignments swap or refill
 * the reference instead. VkStringRef keeps size equal to the characters plus the terminator and
 * makes room before it writes past the old end. Searches report a miss as length().
 */
#include "model/vk.h"

#include <cctype>
#include <cstdio>
#include <string_view>

void VkStringRef::set(const char* text, unsigned n) {
  size = n + 1;
  room(size);
  memmove(chars.data(), text, n);
  chars.data()[n] = 0;
}

// Writing starts at old - 1, over the old terminator: "ab" has size 3, so "cd" lands at index 2
// and the new terminator at 4. The text must not lie in this array, because room may replace it.
void VkStringRef::append(const char* text, unsigned n) {
  unsigned old = size;
  size += n;
  room(size);
  memmove(chars.data() + old - 1, text, n);
  chars.data()[size - 1] = 0;
}

void VkStringRef::append(char c) {
  chars.data()[size - 1] = c;
  size += 1;
  room(size);
  chars.data()[size - 1] = 0;
}

VkString::VkString(const char* text) : ref_(new VkStringRef) {
  if (text) ref_->set(text, unsigned(strlen(text)));
}

VkString& VkString::operator=(const VkString& o) {
  if (ref_ == o.ref_) return *this;
  o.ref_->inc();
  ref_->dec();
  ref_ = o.ref_;
  return *this;
}

VkString& VkString::operator=(const char* text) {
  if (!text) text = "";
  // A shared text is left to its other holders and a fresh one takes its place; a text with a
  // single holder is refilled in place.
  if (ref_->count() > 1) {
    VkStringRef* fresh = new VkStringRef;
    fresh->set(text, unsigned(strlen(text)));
    ref_->dec();
    ref_ = fresh;
  } else {
    ref_->set(text, unsigned(strlen(text)));
  }
  return *this;
}

// The copied VkStringRef starts with a count of 1, held by this string alone; the other holders
// keep the old text.
void VkString::detach() {
  if (ref_->count() < 2) return;
  VkStringRef* copy = new VkStringRef(*ref_);
  ref_->dec();
  ref_ = copy;
}

VkString VkString::operator()(unsigned start, unsigned n) const {
  VkString s;
  if (start >= length()) return s;
  // Comparing with what is left, rather than adding start and n, avoids unsigned overflow. From
  // "Hello", start 3 and n 10 give "lo".
  if (n > length() - start) n = length() - start;
  s.ref_->set(text() + start, n);
  return s;
}

int VkString::asInteger() const {
  int v = 0;
  if (sscanf(text(), "%d", &v) != 1) return 0;
  return v;
}

char* VkString::assignTo(char* buffer, size_t size) const {
  if (!buffer || size == 0) return buffer;
  size_t n = length() < size - 1 ? length() : size - 1;
  memcpy(buffer, text(), n);
  buffer[n] = 0;
  return buffer;
}

bool VkString::operator==(const VkString& o) const {
  return length() == o.length() && memcmp(text(), o.text(), length()) == 0;
}

bool VkString::operator==(const char* o) const {
  if (!o) o = "";
  size_t n = strlen(o);
  return n == length() && memcmp(text(), o, n) == 0;
}

VkString& VkString::operator+=(const VkString& o) {
  // The other may share this string's text: keep it alive while this one detaches.
  VkString keep(o);
  detach();
  ref_->append(keep.text(), keep.length());
  return *this;
}

VkString& VkString::operator+=(const char* t) {
  if (!t) return *this;
  // The argument may point into this string's own text, which append can replace while growing, so
  // it is copied first.
  VkString keep(t);
  detach();
  ref_->append(keep.text(), keep.length());
  return *this;
}

VkString& VkString::operator+=(char c) {
  detach();
  ref_->append(c);
  return *this;
}

VkString VkString::prepend(const VkString& o) {
  VkString s(o.text());
  s += *this;
  *this = s;
  return *this;
}

VkString VkString::toUpper() {
  if (null()) return *this;
  detach();
  for (unsigned i = 0; i < length(); ++i)
    ref_->chars.data()[i] = char(toupper(static_cast<unsigned char>(ref_->chars.data()[i])));
  return *this;
}

VkString VkString::toLower() {
  if (null()) return *this;
  detach();
  for (unsigned i = 0; i < length(); ++i)
    ref_->chars.data()[i] = char(tolower(static_cast<unsigned char>(ref_->chars.data()[i])));
  return *this;
}

// Only white space starts a new word: "hELLO a-b" becomes "Hello A-b".
VkString VkString::capitalize() {
  if (null()) return *this;
  detach();
  char* p = ref_->chars.data();
  bool afterSpace = true;
  for (unsigned i = 0; i < length(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (isspace(c)) {
      afterSpace = true;
      continue;
    }
    p[i] = char(afterSpace ? toupper(c) : tolower(c));
    afterSpace = false;
  }
  return *this;
}

// Signed 64-bit positions let e be -1 for an empty string. With both ends and '-', "--ab-" gives s
// 2 and e 3, so two characters are kept; a string of nothing but c ends with e below s and becomes
// empty.
VkString VkString::strip(StripFrom from, char c) {
  int64_t s = 0, e = int64_t(length()) - 1;
  const char* t = text();
  if (from != 1)
    while (s < int64_t(length()) && t[s] == c) ++s;
  if (from != 0)
    while (e >= s && t[e] == c) --e;
  VkString r = (*this)(unsigned(s), e >= s ? unsigned(e - s + 1) : 0);
  *this = r;
  return *this;
}

unsigned VkString::first(char c, unsigned start) const {
  for (unsigned i = start; i < length(); ++i)
    if (text()[i] == c) return i;
  return length();
}

// Searches backwards down to start inclusive; using i - 1 as the index keeps the unsigned counter
// from wrapping below 0.
unsigned VkString::last(char c, unsigned start) const {
  for (unsigned i = length(); i > start; --i)
    if (text()[i - 1] == c) return i - 1;
  return length();
}

unsigned VkString::count(char c, unsigned start) const {
  unsigned n = 0;
  for (unsigned i = start; i < length(); ++i)
    if (text()[i] == c) ++n;
  return n;
}

unsigned VkString::index(const VkString& o) const {
  if (o.length() > length()) return length();
  size_t at = std::string_view(text(), length()).find(std::string_view(o.text(), o.length()));
  return at == std::string_view::npos ? length() : unsigned(at);
}

// Appends to the present text. The delimiter is taken from the stream but not stored.
void VkString::readToDelim(std::istream& is, char delim) {
  if (is.peek() == std::char_traits<char>::eof()) return;
  int c;
  while ((c = is.get()) != std::char_traits<char>::eof() && char(c) != delim) *this += char(c);
}

VkString operator+(const char* a, const VkString& b) {
  VkString s(a);
  s += b;
  return s;
}

// Building c from the characters gives it a separate text, so s keeps its own.
VkString toUpper(const VkString& s) { VkString c(s.text()); return c.toUpper(); }
VkString toLower(const VkString& s) { VkString c(s.text()); return c.toLower(); }
VkString capitalize(const VkString& s) { VkString c(s.text()); return c.capitalize(); }

std::ostream& operator<<(std::ostream& os, const VkString& s) { return os << s.text(); }

// Skips characters that are not printable or are blanks, then appends one word to s without
// clearing it. The character that ends the word is consumed too.
std::istream& operator>>(std::istream& is, VkString& s) {
  int c;
  while ((c = is.get()) != std::char_traits<char>::eof() && !isgraph(c)) {}
  while (c != std::char_traits<char>::eof() && isgraph(c)) {
    s += char(c);
    c = is.get();
  }
  return is;
}

VkString intToString(int v) {
  char b[16];
  snprintf(b, sizeof b, "%d", v);
  return VkString(b);
}
