/*
 * Exercises the shared-buffer string VkString, the growable array VkArray with its iterator, and
 * the VkStatus result. The string tests watch shares() and maxIndex() as well as the text, so they
 * pin down when a buffer is shared, detached or enlarged. The array tests keep apart the number of
 * entries, which insert and remove change, and the highest index, which bounds direct access.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "model/vk.h"

namespace {

TEST(VkStringTest, CopyOnWrite) {
  VkString a("base");
  VkString b(a);
  EXPECT_EQ(a.shares(), 2);
  // Appending gives b a buffer of its own, so both share counts fall to 1 and a keeps its text.
  b += "-more";
  EXPECT_EQ(a.shares(), 1);
  EXPECT_EQ(b.shares(), 1);
  EXPECT_STREQ(a, "base");
  EXPECT_STREQ(b, "base-more");
  VkString c;
  c = a;
  // Assigning through an alias must not disturb the count: a and c still share one buffer, hence
  // 2.
  VkString& same = c;
  c = same;
  EXPECT_EQ(a.shares(), 2);
  c = "other";
  EXPECT_STREQ(a, "base");
  EXPECT_STREQ(c, "other");
  // The source is the string being extended, so its old text must survive any growth of the
  // buffer.
  a += a;
  EXPECT_STREQ(a, "basebase");
}

TEST(VkStringTest, GrowthBySixteen) {
  VkString s;
  EXPECT_EQ(s.maxIndex(), 15u);
  // Capacity rises by 16 once length + 1 reaches maxIndex: 13 characters still fit under 15, while
  // the 14th raises it to 31.
  const struct { unsigned length; unsigned maxIndex; } steps[] = {
      {13, 15}, {14, 31}, {29, 31}, {30, 47}, {46, 63}};
  unsigned n = 0;
  for (const auto& st : steps) {
    while (n < st.length) { s += 'x'; ++n; }
    EXPECT_EQ(s.maxIndex(), st.maxIndex) << "length " << st.length;
    EXPECT_EQ(s.length(), st.length);
  }
}

TEST(VkStringTest, TextOperations) {
  EXPECT_STREQ(VkString("hELLO wORLD").capitalize(), "Hello World");
  // The first value selects the end to strip: 0 leading, 1 trailing, 2 both. Text made up wholly
  // of the stripped character becomes empty.
  const struct { StripFrom from; const char* in; const char* out; } strips[] = {
      {2, "xxabcxx", "abc"}, {0, "xxabcxx", "abcxx"}, {1, "xxabcxx", "xxabc"}, {1, "xxx", ""}, {2, "", ""}};
  for (const auto& c : strips) {
    VkString s(c.in);
    EXPECT_STREQ(s.strip(c.from, 'x'), c.out) << c.in << " from " << c.from;
  }
  VkString banana("banana");
  EXPECT_EQ(banana.first('a'), 1u);
  EXPECT_EQ(banana.last('a'), 5u);
  EXPECT_EQ(banana.count('a'), 3u);
  // A failed search returns the length of the text, here 6, not a negative value.
  EXPECT_EQ(banana.first('z'), 6u);
  EXPECT_EQ(banana.first('a', 2), 3u);
  // "aaab" with "aab" needs a new start after a partial match at 0. An empty needle is found at 0,
  // and a missing one gives the length, which is why contains is compared with strlen below.
  const struct { const char* hay; const char* needle; unsigned at; } finds[] = {
      {"banana", "nan", 2}, {"banana", "banana", 0}, {"aaab", "aab", 1}, {"abc", "abcd", 3},
      {"abc", "x", 3}, {"abc", "", 0}};
  for (const auto& f : finds) {
    EXPECT_EQ(VkString(f.hay).index(f.needle), f.at) << f.hay << " / " << f.needle;
    EXPECT_EQ(VkString(f.hay).contains(f.needle), f.at < strlen(f.hay));
  }
  VkString up("MiXed");
  EXPECT_STREQ(toUpper(up), "MIXED");
  EXPECT_STREQ(up, "MiXed");
  EXPECT_STREQ(toLower(up), "mixed");
  // The arguments are start and length, and a length running past the end is cut.
  EXPECT_STREQ(VkString("abcdef")(2, 3), "cde");
  EXPECT_STREQ(VkString("abc")(1, 10), "bc");
  EXPECT_EQ(VkString("abc")(1), 'b');
  EXPECT_EQ(VkString(" 42x").asInteger(), 42);
  EXPECT_EQ(VkString("x").asInteger(), 0);
  char small[4];
  // The size includes the terminator, so four bytes hold three characters.
  EXPECT_STREQ(VkString("truncate me").assignTo(small, sizeof small), "tru");
  VkString tail("tail");
  EXPECT_STREQ(tail.prepend("head-"), "head-tail");
  EXPECT_STREQ("pre" + VkString("fix"), "prefix");
  EXPECT_STREQ(VkString("a") + 'b' + "c", "abc");
  EXPECT_STREQ(intToString(-17), "-17");
  EXPECT_TRUE(VkString("abc") == "abc");
  EXPECT_TRUE(VkString("abc") < VkString("abd"));
  EXPECT_TRUE(VkString("b") >= "a");
  EXPECT_FALSE(VkString("ab") == VkString("abc"));
}

TEST(VkStringTest, StreamInput) {
  std::istringstream is("  \t word1 word2\nline rest;next");
  VkString w;
  is >> w;
  EXPECT_STREQ(w, "word1");
  VkString w2;
  is >> w2;
  EXPECT_STREQ(w2, "word2");
  VkString line;
  // The newline left after word2 is skipped and the delimiter is consumed but not stored, so the
  // next read starts at "next". End of input also ends a piece, and a read with nothing left gives
  // a null string.
  line.readToDelim(is, ';');
  EXPECT_STREQ(line, "line rest");
  VkString rest;
  rest.readToDelim(is, ';');
  EXPECT_STREQ(rest, "next");
  VkString none;
  none.readToDelim(is, ';');
  EXPECT_TRUE(none.null());
  std::ostringstream os;
  os << VkString("out");
  EXPECT_EQ(os.str(), "out");
}

TEST(VkArrayTest, CollectionAndIterators) {
  VkArray<char> a(15, 1, '.');
  EXPECT_TRUE(a.empty());
  for (char c : std::string("abcabc")) a.insert(c);
  EXPECT_EQ(a.entries(), 6);
  EXPECT_TRUE(a.contains('b'));
  EXPECT_EQ(a.index('c'), 2);
  EXPECT_EQ(a.index('z'), 6);
  // Removal takes out every equal entry and returns how many went, leaving "bcbc".
  EXPECT_EQ(a.remove('a'), 2);
  EXPECT_EQ(a.entries(), 4);
  EXPECT_EQ(a.removeAt(0), 'b');
  EXPECT_EQ(a[0], 'c');
  // Indexing reaches up to maxIndex, beyond the four entries in use, and shows the fill character
  // given at construction.
  EXPECT_EQ(a[15], '.');
  testing::internal::CaptureStderr();
  a[16];
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: VkArray<T>::operator[] index out of bounds. Attempt to access 16 when max is 15\n");

  VkIterator<char> it = a.iterator();
  std::string seen;
  for (; it.valid(); ++it) seen += it.item();
  EXPECT_EQ(seen, "cbc");
  // Passing 1 starts from the last entry, index 2 of "cbc".
  it.reset(1);
  EXPECT_EQ(it.index(), 2);
  EXPECT_TRUE(it.goTo('b'));
  EXPECT_EQ(it.index(), 1);
  EXPECT_FALSE(it.goTo('q'));
  EXPECT_TRUE(it--);
  // Stepping back past the first entry makes the iterator invalid at index -1, and a copy takes
  // over that position.
  EXPECT_FALSE(--it);
  VkIterator<char> copy = it;
  EXPECT_EQ(copy.index(), -1);

  VkArray<char> b(2);
  b.add(a);
  EXPECT_EQ(b.entries(), 2) << "insert stops below the maximum index";
  VkArray<char> c = a;
  EXPECT_EQ(c.entries(), a.entries());
  c.setMaxIndex(40, 1, '#');
  EXPECT_EQ(c[40], '#');
  c.removeAll();
  EXPECT_EQ(c.maxIndex(), 0u);
  EXPECT_TRUE(c.empty());

  VkArray<char> s(5);
  // Writing through the index operator fills slots up to maxIndex without going through insert.
  for (unsigned i = 0; i <= 5; ++i) s[i] = char('a' + i);
  // Moves the elements from index 2 up by two places and raises maxIndex from 5 to 7 so that none
  // is lost; the negative shift moves them back.
  s.shift(2, 2);
  EXPECT_EQ(s.maxIndex(), 7u);
  EXPECT_EQ(std::string(s.data() + 4, 4), "cdef");
  s.shift(4, -2);
  EXPECT_EQ(std::string(s.data() + 2, 4), "cdef");
}

// The value to remove, or the collection to add or remove, may be the array's own: each
// acts on the contents as they were before it began.
TEST(VkArrayTest, OperandsFromTheArrayItself) {
  struct Case {
    const char* name;
    const char* before;
    int32_t (*apply)(VkArray<char>&);
    const char* after;
    int32_t removed;
  };
  // In remove(a[0]) the argument refers to a slot that closing the gap overwrites with 'b', so
  // comparing against it afterwards would remove the wrong letters.
  const Case cases[] = {
      {"remove(a[0])", "abab", [](VkArray<char>& a) { return a.remove(a[0]); }, "bb", 2},
      {"remove(a[1])", "abab", [](VkArray<char>& a) { return a.remove(a[1]); }, "aa", 2},
      {"add(self)", "ab",
       [](VkArray<char>& a) {
         // The number of entries to append must be fixed at the start, because the source grows
         // with each insert.
         a.add(a);
         return int32_t(0);
       },
       "abab", 0},
      {"remove(self)", "abab",
       [](VkArray<char>& a) {
         // The base reference is used both as target and as argument, so the collection shrinks
         // while it also lists what to remove.
         VkCollection<char>& c = a;
         c.remove(c);
         return int32_t(0);
       },
       "", 0},
  };
  for (const Case& c : cases) {
    VkArray<char> a(15);
    for (const char* p = c.before; *p; ++p) a.insert(*p);
    EXPECT_EQ(c.apply(a), c.removed) << c.name;
    EXPECT_EQ(std::string(a.data(), size_t(a.entries())), c.after) << c.name;
  }
}

TEST(VkStatusTest, Failure) {
  VkStatus st;
  EXPECT_TRUE(st.success);
  EXPECT_TRUE(st.message.null());
  st.fail(3, "tape not ready");
  EXPECT_FALSE(st.success);
  EXPECT_EQ(st.code, 3u);
  EXPECT_STREQ(st.message, "tape not ready");
}

}  // namespace
