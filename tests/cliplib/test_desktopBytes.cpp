// The saved desktop file byte for byte over a table of desktops, against the files this save
// wrote before it was made faster. Identities and dates made while the test program runs (host
// and time stamps; some objects outlive the test that made them) differ from one run to the
// next, so they are put in a canonical form before the file is hashed and the figures below
// hold from run to run. Identities (host, seconds, microseconds) are unique, so each is put as
// the order of its first appearance and references between objects stay checked. Which other
// stamps and dates are equal hangs on whether a second ends between them, so each of those
// is put as one fixed mark.
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "manager_fixture.h"
#include "base/neighbours.h"

namespace {

// The first second a stamp of this run can hold.
const int32_t ProgramStart = int32_t(time(nullptr)) - 1;

// The fixture's makers, for the table of desktops.
struct EntryFixtureAccess : EntryFixture {
  using EntryFixture::montage;
  using EntryFixture::tone;
  using EntryFixture::video;
};

class DesktopBytesTest : public DesktopDirectoryFixture {
 protected:

  // The desktop file with every identity of this run put as its ordinal and every other stamp
  // or date of this run as a mark, then its FNV-1a hash and its length.
  std::string canonicalHash() const {
    std::ifstream in(clips + "/.desktop", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    const int32_t to = int32_t(time(nullptr)) + 1;
    const auto word = [&](size_t at) { return int32_t(be::get32(reinterpret_cast<const uint8_t*>(b.data()) + at)); };
    const auto now = [&](int32_t s) { return s >= from && s <= to; };
    const int32_t host = PbUId().host();
    std::map<std::string, uint32_t> seen;
    const auto ordinal = [&](size_t at, size_t n) {
      const auto [it, made] = seen.emplace(b.substr(at, n), uint32_t(seen.size()));
      be::put32(reinterpret_cast<uint8_t*>(b.data()) + at, it->second);
      for (size_t i = 4; i < n; ++i) b[at + i] = '#';
    };
    // The trailers of the header and of the contents check bytes that hold stamps.
    if (b.size() >= 2048 + 4) {
      b.replace(2044, 4, "CRC!");
      b.replace(b.size() - 4, 4, "CRC!");
    }
    for (size_t at = 0; at + 12 <= b.size(); ++at)
      if (word(at) == host && now(word(at + 4)) && uint32_t(word(at + 8)) < 1000000u) {
        ordinal(at, 12);
        at += 11;
      }
    // A date followed by a small count looks like a stamp (seconds, microseconds): both are
    // marked alike, the second word with them.
    for (size_t at = 0; at + 8 <= b.size(); ++at)
      if (now(word(at)) && uint32_t(word(at + 4)) < 1000000u) {
        b.replace(at, 8, "STAMP###");
        at += 7;
      }
    for (size_t at = 0; at + 4 <= b.size(); ++at)
      if (now(word(at))) {
        b.replace(at, 4, "DATE");
        at += 3;
      }
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : b) h = (h ^ uint8_t(c)) * 0x100000001b3ull;
    char text[40];
    snprintf(text, sizeof text, "%016llx/%zu", static_cast<unsigned long long>(h), b.size());
    return text;
  }

  int32_t from = ProgramStart;
};

struct DesktopCase {
  const char* name;
  void (*make)();
  const char* expected;  // the hash and length of the file the former save wrote
};

const DesktopCase Cases[] = {
    {"empty", [] {}, "fd955e102c6b4e26/2675"},
    {"one clip", [] { EntryFixtureAccess::video("one", 3, 0, 700000000); }, "e78e1d345f3d9f6c/3674"},
    {"named reels, a scroll and the hidden reel",
     [] {
       EntryFixtureAccess::video("a", 2, 0, 700000001);
       EntryFixtureAccess::video("b", 1, 0, 700000002);
       EntryFixtureAccess::video("c", 3, 3, 700000003);
       EntryFixtureAccess::video("d", 1, 17, 700000004);
       EntryFixtureAccess::video("hidden", 2, ReelHidden, 700000005);
       snprintf(Reel[3].Name, sizeof Reel[3].Name, "%s", "Third");
       Reel[3].Scroll = 7;
       renameDesktop("My desk");
     },
     "c1469fcaf0e875d4/6393"},
    {"a montage over clips of other reels",
     [] {
       MoVSource* a = EntryFixtureAccess::video("a", 2, 1, 700000006);
       MoVSource* b = EntryFixtureAccess::video("b", 3, 2, 700000007);
       EntryFixtureAccess::montage(a, b, 4, EntryFixtureAccess::tone("tone"));
     },
     "009ab770c20f80e2/7181"},
    {"every reel with clips of one frame",
     [] {
       for (int16_t r = 0; r < ReelDesktopCount; ++r)
         for (int c = 0; c < 2; ++c)
           EntryFixtureAccess::video(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str(), 1, r,
                                     700000100 + r * 10 + c);
     },
     "ceadbb272f355adc/34011"},
    // Contents large enough for the device to take most of them to the disk ahead.
    {"every reel full of clips sharing their frames",
     [] {
       std::vector<int32_t> frames;
       for (int i = 0; i < 20; ++i) frames.push_back(EntryFixtureAccess::newFrame(i + 1));
       for (int16_t r = 0; r < ReelDesktopCount; ++r)
         for (int c = 0; c < 12; ++c) {
           auto* s = new DatedSource;
           ClipRecord* rec = s->allocateClip(r, int32_t(frames.size()), -1, 1);
           for (size_t i = 0; i < frames.size(); ++i) {
             rec->Frame[i].No = frames[i];
             incFrameRef(frames[i]);
           }
           s->rename(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str());
           s->setDate(700000400 + r * 20 + c);
         }
       for (const int32_t f : frames) decFrameRef(f);  // the clips hold them now
     },
     "fc0f9a18ccae6cec/202849"},
};

class DesktopBytesCase : public DesktopBytesTest, public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopBytesCase, IsSavedAsBefore) {
  clipMgtInit(2);
  GetParam().make();
  clipMgtSaveDesktop();
  const std::string got = canonicalHash();
  EXPECT_EQ(got, GetParam().expected);
  // A second save of the same desktop writes the same file.
  clipMgtSaveDesktop();
  EXPECT_EQ(canonicalHash(), got);
}
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopBytesCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
