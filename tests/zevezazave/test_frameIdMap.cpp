/*
 * Follows the frame-id map from its file into memory and back. Tests open a volume, reference some
 * frames, call initFrameIdMap and then look at the ids, at the bytes of .frameidmap in the clip
 * directory, or at both. The map is state of the process and belongs to the open partition, so
 * tests that need a fresh one run in a child process, and the last test switches partitions to see
 * the map saved, freed and loaded again.
 */
#include "zevezazave/frameIdMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fixtures.h"
#include "platform/bytes/bigendian.h"
#include "zevezazave/frameRefMap.h"

namespace {

using FrameIdMapTest = VolumeFixture;

// The whole file as bytes, or an empty vector when it cannot be opened, which lets callers poll
// for a file that is not there yet.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A map file of n entries, frame i holding the id (7, 1000 + i, i).
void writeMapFile(const std::string& path, uint32_t magic, uint32_t n) {
  // An 8-byte header, magic and count, then 16 bytes per entry: entry i starts at 8 + 16 * i.
  std::vector<uint8_t> b(8 + 16 * size_t(n));
  be::put32(b.data(), magic);
  be::put32(b.data() + 4, n);
  for (uint32_t i = 0; i < n; ++i) FrameId(7, int32_t(1000 + i), int32_t(i)).toRaw(b.data() + 8 + 16 * i);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Each case runs in a child of its own: a process makes its map once.
TEST_F(FrameIdMapTest, LoadingTable) {
  const struct {
    const char* name;
    uint32_t magic, fileEntries;  // fileEntries 0: no file
    int32_t mapSize;
    int result;
    bool fileKept;
  } cases[] = {
      {"no file", 0, 0, 600, 0, true},
      {"wrong magic is deleted", 0xDEADBEEF, 500, 600, -1, false},
      {"500 entries into 600", FRAME_ID_MAP_MAGIC, 500, 600, 0, true},
      {"500 entries into 400", FRAME_ID_MAP_MAGIC, 500, 400, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir run;
    SharedArena::SetArenaDirectory(run.path);
    std::string file = dir.path + "/clips/.frameidmap";
    // The cases share one clip directory, so the file the last case left must go before "no file"
    // or any other case starts.
    unlink(file.c_str());
    // The child's return value names the check that failed; 0 makes InChildren count it as good.
    int ok = InChildren(1, [&](int) {
      openVolume(640, 16);
      if (c.fileEntries) writeMapFile(file, c.magic, c.fileEntries);
      // Every frame but 450 is referenced.
      std::vector<int32_t> frames;
      for (int32_t f = 10; f < 640; ++f)
        if (f != 450) frames.push_back(f);
      updateFrameRefMap(frames.data(), int32_t(frames.size()));
      if (initFrameIdMap(c.mapSize) != c.result) return 1;
      struct stat st;
      bool exists = stat(file.c_str(), &st) == 0;
      // A refused file must be gone from the disk, not just ignored.
      if (c.result != 0) return exists ? 2 : 0;
      // The file takes the size of the map, not its old one: 500 entries are 8008 bytes, and a map
      // of 400 leaves 6408.
      if (st.st_size != off_t(8 + 16 * c.mapSize) || (st.st_mode & 0777) != 0600) return 3;
      for (int32_t f = 10; f < c.mapSize; ++f) {
        // With 500 entries in the file, frames 10 to 499 keep their ids except 450, which has no
        // reference; a map of 400 ends the loop at 399.
        bool fromFile = uint32_t(f) < c.fileEntries && f != 450;
        FrameId want = fromFile ? FrameId(7, 1000 + f, f) : FrameId::NULL_FRAME_ID;
        const FrameId& got = f == 450 ? FrameId::NULL_FRAME_ID : getFrameId(f);
        if (fromFile && !(got == want)) return 4;
      }
      CloseVolume();
      return 0;
    });
    EXPECT_EQ(ok, 1);
  }
}

TEST_F(FrameIdMapTest, NewMapFileBytesAsOdShowsThem) {
  std::string file = dir.path + "/clips/.frameidmap";
  int ok = InChildren(1, [&](int) {
    openVolume(20);
    return initFrameIdMap(20) == 0 ? 0 : 1;
  });
  ASSERT_EQ(ok, 1);
  // 24 bytes cover the header and the first entry. The count 20 shows as 00 00 00 14, and a null
  // id as its tag followed by zeros.
  std::string cmd = "od -A d -t x1 -N 24 '" + file + "' > '" + dir.path + "/od.txt'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::ifstream in(dir.path + "/od.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "0000000 ac 1d d1 ce 00 00 00 14 ac 1d ca fe 00 00 00 00\n"
            "0000016 00 00 00 00 00 00 00 00\n"
            "0000024\n");
  EXPECT_EQ(readFile(file).size(), 8u + 16 * 20);
}

TEST_F(FrameIdMapTest, ChildKilledWhileSavingLeavesAReadableMap) {
  std::string file = dir.path + "/clips/.frameidmap";
  pid_t p = fork();
  if (p == 0) {
    openVolume(200, 8);
    std::vector<int32_t> frames;
    for (int32_t f = 10; f < 200; ++f) frames.push_back(f);
    updateFrameRefMap(frames.data(), int32_t(frames.size()));
    if (initFrameIdMap(200) != 0) _exit(1);
    for (int32_t i = 0;; ++i) {
      int32_t f = 10 + i % 190;
      // Dropping the id and asking for it again gives the frame a new one, so the map has changed
      // before each save.
      resetFrameId(f);
      getFrameId(f);
      saveFrameIdMap();
    }
  }
  // Kill it once it has saved whole maps and goes on saving, however slow the machine is.
  for (int i = 0; i < 1000 && readFile(file).size() != 8u + 16 * 200; ++i) usleep(10000);
  // Lets the child run through further saves, so that the kill is likely to land inside one.
  usleep(50000);
  kill(p, SIGKILL);
  int st;
  waitpid(p, &st, 0);
  std::vector<uint8_t> b = readFile(file);
  // 3208 bytes is the full map. A file rewritten in place could be caught shorter than that.
  ASSERT_EQ(b.size(), 8u + 16 * 200);
  EXPECT_EQ(be::get32(b.data()), FRAME_ID_MAP_MAGIC);
  EXPECT_EQ(be::get32(b.data() + 4), 200u);
}

// The map belongs to its partition: opening another partition saves the first one's map and
// frees it, and the second partition makes and uses a map of its own, in the same process.
TEST_F(FrameIdMapTest, EachPartitionOpenedInTurnHasItsOwnMap) {
  openVolume(100, 8);
  const std::string second = dir.path + "/clips2";
  mkdir(second.c_str(), 0700);
  VKPartitionTable first;
  ASSERT_EQ(GetPartitionParameters(0, &first), 0);
  // The second partition starts at the block after the last one of the first, with room for 50
  // frames.
  ASSERT_EQ(CreatePartitionL(1, 0, "Second", second.c_str(), 50 * kFrameBlocks, first.firstlbn + first.nblks, 64, 48, 3,
                             1.0f, 1.0f, 3, 0),
            0);
  ASSERT_EQ(WriteVolumeHeaderL(), 0);
  const FrameId kept(7, 1, 12);
  std::vector<int32_t> frames;
  for (int32_t f = 10; f < 50; ++f) frames.push_back(f);
  updateFrameRefMap(frames.data(), int32_t(frames.size()));
  ASSERT_EQ(initFrameIdMap(100), 0);
  setFrameId(12, kept);

  // Nothing saved or closed the first map here: opening the other partition has to do both.
  ASSERT_EQ(OpenPartition(1), 0);
  EXPECT_EQ(getFrameIdMapSize(), 0);
  std::vector<uint8_t> saved = readFile(clips + "/.frameidmap");
  ASSERT_EQ(saved.size(), 8u + 16 * 100);
  // Entry 12 starts at byte 8 + 16 * 12 = 200. Its first four bytes are the tag, so the three
  // fields are read from 204, 208 and 212.
  EXPECT_EQ(FrameId(int32_t(be::get32(saved.data() + 8 + 16 * 12 + 4)), int32_t(be::get32(saved.data() + 8 + 16 * 12 + 8)),
                    int32_t(be::get32(saved.data() + 8 + 16 * 12 + 12))),
            kept);

  updateFrameRefMap(frames.data(), int32_t(frames.size()));
  ASSERT_EQ(initFrameIdMap(50), 0);
  EXPECT_EQ(getFrameIdMapSize(), 50);
  // An id of the first partition must not be found through the second one's map.
  EXPECT_EQ(getFrameNb(kept), -1);
  const FrameId made = getFrameId(20);
  EXPECT_FALSE(made.isNull());
  ASSERT_EQ(saveFrameIdMap(), 0);
  EXPECT_EQ(readFile(second + "/.frameidmap").size(), 8u + 16 * 50);
  // Saving the second map must leave the first partition's file as it was, byte for byte.
  EXPECT_EQ(readFile(clips + "/.frameidmap"), saved);

  // Back on the first partition, its saved ids come back.
  ASSERT_EQ(OpenPartition(0), 0);
  ASSERT_EQ(initFrameIdMap(100), 0);
  EXPECT_EQ(getFrameNb(kept), 12);
  EXPECT_EQ(getFrameNb(made), -1);

  // A map that cannot be saved as its partition closes is said lost.
  resetFrameId(12);
  // With the clip directory renamed, the save made by CloseVolume has no place to write, and the
  // reset above has left the map with a change to save.
  ASSERT_EQ(rename(clips.c_str(), (clips + ".gone").c_str()), 0);
  testing::internal::CaptureStderr();
  CloseVolume();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(rename((clips + ".gone").c_str(), clips.c_str()), 0);
  EXPECT_NE(err.find("forgetFrameIdMap : the frame-id map " + clips + "/.frameidmap could not be saved"),
            std::string::npos)
      << err;
  // The map is freed even though its save failed.
  EXPECT_EQ(getFrameIdMapSize(), 0);
}

}  // namespace
