// AppleSingle unwrapping: the data fork among other entries, in pieces larger than the work
// buffer, files without a fork or with descriptors that lie, and plain files untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagefiles/apple.h"
#include "platform/bytes/bigendian.h"
#include "base/error.h"
#include "zevezazave/frameGeometry.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

struct Entry {
  uint32_t id;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> appleSingle(const std::vector<Entry>& entries) {
  std::vector<uint8_t> f(26 + 12 * entries.size(), 0);
  be::put32(&f[0], 0x00051600);
  be::put32(&f[4], 0x00020000);
  be::put16(&f[24], uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    be::put32(&f[26 + 12 * i], entries[i].id);
    be::put32(&f[30 + 12 * i], uint32_t(f.size()));
    be::put32(&f[34 + 12 * i], uint32_t(entries[i].data.size()));
    f.insert(f.end(), entries[i].data.begin(), entries[i].data.end());
  }
  return f;
}

std::string save(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = Tmp + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

int errorOf(const std::string& path) {
  try {
    Apple(path.c_str());
  } catch (const ErrorUnwind& e) {
    return e.number;
  }
  return 0;
}

TEST(AppleSingle, UnwrapsTheDataForkInPieces) {
  const int32_t saved = FrameBufferSize;
  FrameBufferSize = 1000;  // the fork is several work buffers long
  std::vector<uint8_t> fork(4321);
  for (size_t i = 0; i < fork.size(); ++i) fork[i] = uint8_t(i * 7);
  auto path = save("six.as", appleSingle({{3, {1, 2}}, {9, {3}}, {2, {4, 5, 6}},
                                          {1, fork}, {4, {}}, {8, {7, 8}}}));
  const char* got = Apple(path.c_str());
  EXPECT_EQ(AppleConverted, 1);
  EXPECT_STREQ(got, AppleFileName);
  EXPECT_EQ(load(got), fork);
  // The temporary file sits in a directory only the owner may enter.
  std::string dir = std::string(got).substr(0, std::string(got).rfind('/'));
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  FrameBufferSize = saved;

  // No data fork: 530, even after a successful unwrapping.
  auto none = save("none.as", appleSingle({{3, {1}}, {2, {2}}}));
  EXPECT_EQ(errorOf(none), 530);
  EXPECT_EQ(AppleConverted, 0);

  // Lying descriptors and cut files: 530, and nothing stale copied.
  auto lying = appleSingle({{1, fork}});
  be::put32(&lying[34], 0x7fffffff);
  auto past = appleSingle({{1, fork}});
  be::put32(&past[30], uint32_t(past.size()));
  auto cut = appleSingle({{1, fork}});
  cut.resize(cut.size() - 1);
  auto tableCut = appleSingle({{2, {1}}, {1, fork}});
  tableCut.resize(40);
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
           {"length", lying}, {"offset", past}, {"cut", cut}, {"table", tableCut}})
    EXPECT_EQ(errorOf(save(name + ".as", bytes)), 530) << name;

  AppleUnInit();
  EXPECT_NE(access(got, F_OK), 0);
  EXPECT_NE(access(dir.c_str(), F_OK), 0);
}

size_t openFiles() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += entry.is_symlink() ? 1 : 0;
  return n;
}

// A copy that cannot be made (no temporary directory) raises, and the source goes closed.
TEST(AppleSingle, AFailedCopyClosesTheSource) {
  AppleUnInit();
  auto path = save("nowhere.as", appleSingle({{1, {1, 2, 3}}}));
  const char* tmp = std::getenv("TMPDIR");
  const std::string kept = tmp ? tmp : "";
  setenv("TMPDIR", (Tmp + "/no/such/directory").c_str(), 1);
  const size_t before = openFiles();
  for (int i = 0; i < 3; ++i) EXPECT_NE(errorOf(path), 0);
  EXPECT_EQ(openFiles(), before);
  if (tmp) setenv("TMPDIR", kept.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST(AppleSingle, PlainFilesPassUntouched) {
  auto plain = save("plain.sgi", {0x01, 0xda, 0, 1, 0, 3});
  auto dbl = appleSingle({{1, {1, 2, 3}}});
  be::put32(&dbl[0], 0x00051607);  // the header-only companion format
  auto companion = save("double.as", dbl);
  auto tiny = save("tiny", {0, 5});
  for (const auto& p : {plain, companion, tiny}) {
    EXPECT_STREQ(Apple(p.c_str()), p.c_str());
    EXPECT_EQ(AppleConverted, 0);
  }
  EXPECT_THROW(Apple((Tmp + "/missing").c_str()), ErrorUnwind);
}

// Every import unwraps first: a FIFO, a directory or a device named like a picture passes as
// it is, without waiting on a writer that never comes, for the image library to refuse. The
// alarm ends the binary only if the open blocks.
TEST(AppleSingle, WhatIsNoRegularFilePassesWithoutBlocking) {
  const std::string fifo = Tmp + "/apple-fifo";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, Tmp, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    alarm(60);
    EXPECT_STREQ(Apple(path.c_str()), path.c_str());
    alarm(0);
    EXPECT_EQ(AppleConverted, 0);
  }
  unlink(fifo.c_str());
}

}  // namespace
