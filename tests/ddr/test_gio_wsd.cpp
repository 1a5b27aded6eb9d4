// The GIO WSD driver against a simulated GIO recorder: the command encoding, the commands of
// a load and of a save, and frames saved and loaded back.
#include <unistd.h>

#include <cstdlib>

#include "platform/devfile/devfile.h"
#include "tests/ddr/scsi_fixture.h"

namespace {

using namespace scsi_test;

// Uppercase hex pairs with a space between them and none at the end; no bytes give an empty
// string.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  // Two digits, the space and the terminating zero fill it exactly.
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Each two characters of text follow a 5F 5F pair and a zero byte ends the block: "jog 1" goes as
// "jo", "g " and a lone "1". An even length adds no empty group before the zero, and empty text is
// the zero alone.
TEST(GioWsdEncode, PairsAfterTwoUnderscores) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"jog 1", "5F 5F 6A 6F 5F 5F 67 20 5F 5F 31 00"},
      {"goto 5", "5F 5F 67 6F 5F 5F 74 6F 5F 5F 20 35 00"},
      {"", "00"},
      {"a", "5F 5F 61 00"},
  };
  for (const Case& c : cases) {
    uint8_t block[64];
    // The fill differs from the expected bytes, so a write past the returned length, which counts
    // the final zero, shows up at block[n].
    std::memset(block, 0xAA, sizeof block);
    const int32_t n = GioWsdEncode(c.text, block);
    EXPECT_EQ(Hex(block, size_t(n)), c.bytes) << c.text;
    EXPECT_EQ(block[n], 0xAA) << "the rest of the block keeps what it held";
    EXPECT_EQ(DevFileGioWsd::Decode(block, size_t(n)), c.text);
  }
}

// Registers a simulated recorder as /dev/gio0 and sets up a 576-line record on it. The test keeps
// its own pointer to the device to read back the commands and calls it received.
class GioWsd : public ScsiDrivers {
 protected:
  void SetUp() override {
    ScsiDrivers::SetUp();
    // Removes an image left by an earlier test, so its frames cannot be read back here.
    unlink(Tmp("gio.img").c_str());
    target_ = std::make_shared<DevFileGioWsd>(Tmp("gio.img"), 0);
    DevFileRegister("/dev/gio0", target_);
    giobuff = static_cast<uint8_t*>(std::aligned_alloc(4096, 4096));
    // One 576-line frame: 720 * 576 * 4 = 1658880 bytes, or 405 pages of 4096.
    GioBufferPages = 405;
    ScsiFunctionStruct* r = nullptr;
    GioWsdInit(name("wsd0|/dev/gio0"), 0, 600, &r);
    record_ = keep(r, {static_cast<GioWsdState*>(r->state)->device});
  }
  void TearDown() override {
    DevFileUnregister("/dev/gio0");
    std::free(giobuff);
    // The pointer is global and would otherwise outlast the memory it points to.
    giobuff = nullptr;
    ScsiDrivers::TearDown();
  }
  // The calls on the device as text: "w4096", "r4096", "r<frame bytes>"...
  std::vector<std::string> calls() {
    // Only reads and writes are listed, in call order; other kinds of call are left out.
    std::vector<std::string> v;
    for (const DevFileCall& c : target_->calls())
      if (c.kind == DevFileCall::Read || c.kind == DevFileCall::Write)
        v.push_back((c.kind == DevFileCall::Read ? "r" : "w") + std::to_string(c.bytes));
    return v;
  }
  std::shared_ptr<DevFileGioWsd> target_;
  ScsiFunctionStruct* record_ = nullptr;
};

TEST_F(GioWsd, GeometryAndALoadStepsBeforeEveryFrameButTheFirst) {
  auto& s = *static_cast<GioWsdState*>(record_->state);
  EXPECT_EQ(std::vector<int32_t>({s.width, s.height, s.pages, s.frameBytes, s.timeout}),
            std::vector<int32_t>({720, 576, 405, 1658880, 2000}));
  EXPECT_STREQ(record_->name, "WSD");
  ScsiFunctionStruct* ntsc = nullptr;
  GioWsdInit(name("n|/dev/gio1"), 1, 10, &ntsc);
  auto& n = *static_cast<GioWsdState*>(ntsc->state);
  keep(ntsc, {n.device});
  // 720 * 486 * 4 = 1399680 bytes is not a whole number of pages, so the frame is rounded up to
  // 342 pages, 1400832 bytes.
  EXPECT_EQ(std::vector<int32_t>({n.height, n.pages, n.frameBytes, n.timeout}),
            std::vector<int32_t>({486, 342, 1400832, 10000}));

  std::vector<uint8_t> buffer(size_t(s.frameBytes));
  record_->op.OpenRead(record_, 10);
  for (int32_t i = 0; i < 3; ++i) record_->op.Read(record_, i, buffer.data());
  record_->op.CloseRead(record_);
  // The goto already places the first frame, so three reads need only two steps.
  EXPECT_EQ(target_->commands(), std::vector<std::string>({"mode frame", "goto 10", "jog 1", "jog 1"}));
  const std::string frame = "r" + std::to_string(s.frameBytes);
  EXPECT_EQ(calls(), std::vector<std::string>({"w4096", "w4096", "r4096", frame, "w4096", "r4096", frame, "w4096",
                                               "r4096", frame}))
      << "mode frame without an answer, goto with its answer, then frame 0, a step, frame 1, a step, frame 2";
  // A descriptor of 0 in the state means closed.
  EXPECT_EQ(s.fd, 0);
}

TEST_F(GioWsd, ASaveSendsNoStepsAndFramesComeBack) {
  auto& s = *static_cast<GioWsdState*>(record_->state);
  std::vector<std::vector<uint8_t>> frames;
  record_->op.OpenWrite(record_, 4);
  for (int32_t i = 0; i < 3; ++i) {
    frames.push_back(Pattern(i, size_t(s.frameBytes)));
    record_->op.Write(record_, i, frames.back().data());
  }
  EXPECT_EQ(target_->commands(), std::vector<std::string>({"mode frame", "goto 4"}));
  // Opening for writing while still open says so first.
  testing::internal::CaptureStdout();
  // No CloseWrite came before this, so the driver has to close the descriptor it still holds.
  record_->op.OpenWrite(record_, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "gio device /dev/gio0 already open. Closing it first\n");
  record_->op.CloseWrite(record_);
  target_->setChunk(300000);  // the device moves part of a frame a call
  record_->op.OpenRead(record_, 4);
  // Frames of 1658880 bytes now take six reads, five of 300000 and one of 158880, and must still
  // come back whole.
  for (int32_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> back(size_t(s.frameBytes));
    record_->op.Read(record_, i, back.data());
    EXPECT_EQ(back, frames[size_t(i)]) << i;
  }
  // A device that ends inside a frame fails the frame and is closed.
  target_->setFrameEnd(4096 * 10);
  EXPECT_EQ(ErrorOf([&] {
              std::vector<uint8_t> back(size_t(s.frameBytes));
              record_->op.Read(record_, 3, back.data());
            }),
            786);
  // The failed read closed the device itself, without a CloseRead.
  EXPECT_EQ(s.fd, 0);
  // TearDown unregisters the same path again, so a repeated call has to be harmless.
  DevFileUnregister("/dev/gio0");
  EXPECT_NE(ErrorOf([&] { record_->op.OpenRead(record_, 0); }), 0) << "no device file";
}

}  // namespace
