/*
 * Exercises archive segments against a fixture device that logs its seeks and writes and can be
 * told to fail. The tests follow a segment from being given frames, through saving, loading and
 * wiping, to its release, and check after each stage who holds a reference to which frame and
 * which blocks are in use. Other tests write records into memory, read them back through a string
 * stream and compare tables, order or raw bytes. ArchiveSeg::error is static and so shared by all
 * segments, which is why some tests set or clear it themselves.
 */
#include "cliplib/archiveSeg.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>

#include "archive_fixture.h"
#include "cliplib/deviceDataVideo.h"
#include "model/po_stream.h"
#include "zevezazave/frameIdMap.h"

namespace {

using AD = ArchivingDevice;

class ArchiveSegTest : public ArchiveFixture {};

TEST(ArchiveSegErrors, DeviceCodesBecomeSegmentCodes) {
  // Read, checksum and write failures all collapse into 101, so a caller can't tell them apart
  // from the segment code; an abort keeps its own code, 109.
  const std::pair<int, int> cases[] = {{AD::ERROR_NONE, 0},       {AD::ERROR_ABORTED, 109}, {AD::ERROR_READ, 101},
                                       {AD::ERROR_CHECKSUM, 101}, {AD::ERROR_WRITE, 101}};
  for (auto [device, segment] : cases) {
    EXPECT_EQ(ArchiveSeg::deviceError(device), segment) << device;
    // deviceError stores the code in the shared static as well as returning it, so both are
    // checked.
    EXPECT_EQ(ArchiveSeg::error, segment);
  }
  // Set to a nonzero value first, otherwise the constructor's clearing would not show.
  ArchiveSeg::error = 101;
  ArchiveSeg s;
  EXPECT_EQ(ArchiveSeg::error, 0) << "every constructor clears it";
  // A segment that is on no archive has nothing to load or wipe: both calls answer 105 and leave
  // it without blocks.
  EXPECT_EQ(s.load(), 105);
  EXPECT_EQ(s.wipe(), 105);
  EXPECT_EQ(s.firstBlock, NO_BLOCK);
  EXPECT_EQ(s.nbBlocks, 0u);
}

TEST_F(ArchiveSegTest, GivingFramesReleasesTheOldOnesAndTakingAddsReferences) {
  std::vector<int32_t> a = newFrames(3), b = newFrames(2);
  // Once videoSeg returns, the segment is the only holder of these frames (count 1), so replacing
  // them below takes them to 0. The frames of b still carry their allocation reference and end one
  // higher.
  VideoArchiveSeg* s = videoSeg("s", a);
  for (int32_t f : a) EXPECT_EQ(getFrameRef(f), 1);
  EXPECT_TRUE(s->isDirty());
  // The array must come from new[] because the segment keeps this very pointer, as the getFrames
  // check below shows. The test therefore never deletes it.
  int32_t* copy = new int32_t[2]{b[0], b[1]};
  s->setFrames(copy, 2, VideoArchiveSeg::SEQ_CLIP);
  for (int32_t f : a) EXPECT_EQ(getFrameRef(f), 0) << "the old frames go first";
  for (int32_t f : b) EXPECT_EQ(getFrameRef(f), 2) << "allocation and segment";
  int32_t n = 0;
  VideoArchiveSeg::FrameSeqType type;
  // getFrames hands out the segment's own array, not a copy, and adds one reference per frame for
  // the caller: 2 becomes 3. The array goes with the segment, so it must not be read after the
  // delete below.
  int32_t* got = s->getFrames(n, type);
  EXPECT_EQ(got, copy);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(type, VideoArchiveSeg::SEQ_CLIP);
  for (int32_t f : b) EXPECT_EQ(getFrameRef(f), 3);
  delete s;
  for (int32_t f : b) EXPECT_EQ(getFrameRef(f), 2) << "destroying a segment unloads it";
  // Two releases per frame: one for the allocation, one for the reference that getFrames added.
  for (int32_t f : b) {
    decFrameRef(f);
    decFrameRef(f);
  }
}

// Frames lent to a segment stay referenced by their lender alone while the loan lasts; a
// segment that outlives its loan takes its references as the loan ends, and gives them back
// when it goes.
TEST_F(ArchiveSegTest, LentFramesAreReferencedOnlyBySegmentsOutlivingTheirLoan) {
  enum Step { Keep, Delete, Unload, Replace, Fetch };
  struct Case {
    const char* name;
    int loans;  // 0, 1, or 2 one inside the other, the segment made under the inner one
    Step step;  // under the loan
    // Each count includes the 1 that newFrames leaves on a frame, so 1 means that the segment
    // holds nothing.
    int underLoan, afterLoan, afterDelete;  // references of each lent frame
  };
  // Take the fetching case: under the loan a frame has its allocation and the caller's reference,
  // 2; when the loan ends the segment adds its own, 3; deleting the segment leaves 2. Without a
  // loan the segment takes its reference at once, so the count is 2 from the start.
  const Case cases[] = {
      {"without a loan", 0, Keep, 2, 2, 1},
      {"deleted under the loan", 1, Delete, 1, 1, 1},
      {"unloaded under the loan", 1, Unload, 1, 1, 1},
      {"given other frames under the loan", 1, Replace, 1, 1, 1},
      {"handing its frames out under the loan", 1, Fetch, 2, 3, 2},
      {"outliving the loan", 1, Keep, 1, 2, 1},
      {"outliving an inner loan", 2, Keep, 1, 2, 1},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> lent = newFrames(3), other = newFrames(2);
    // Optionals let each loan end at a chosen point through reset. Declaring outer first also
    // means that inner would be destroyed first on an early exit, which keeps the nesting right.
    std::optional<SegmentFrameLoan> outer, inner;
    if (c.loans >= 1) outer.emplace();
    if (c.loans >= 2) inner.emplace();
    auto* s = new VideoArchiveSeg(PbUId(), "s", "", "", 0);
    s->setLentFrames(new int32_t[3]{lent[0], lent[1], lent[2]}, 3, VideoArchiveSeg::SEQ_CLIP);
    EXPECT_EQ(s->nbFrames, 3) << c.name;
    EXPECT_EQ(s->seqType, VideoArchiveSeg::SEQ_CLIP) << c.name;
    if (c.step == Delete) {
      delete s;
      // Cleared so that the delete shared by all cases further down does nothing here.
      s = nullptr;
    } else if (c.step == Unload) {
      s->unload();
      EXPECT_EQ(s->frames, nullptr) << c.name;
    } else if (c.step == Replace) {
      // Only setLentFrames defers references. Frames given through setFrames are counted at once
      // even under a loan, hence the 2 expected for the other frames below.
      s->setFrames(new int32_t[2]{other[0], other[1]}, 2, VideoArchiveSeg::SEQ_CLIP);
    } else if (c.step == Fetch) {
      int32_t n = 0;
      VideoArchiveSeg::FrameSeqType type;
      EXPECT_EQ(s->getFrames(n, type)[2], lent[2]) << c.name;
    }
    for (int32_t f : lent) EXPECT_EQ(getFrameRef(f), c.underLoan) << c.name;
    if (inner) {
      // The references are taken when the innermost loan ends, while the outer one still stands.
      // The same count is expected after the outer loan ends too, so they must not be taken twice.
      inner.reset();
      for (int32_t f : lent) EXPECT_EQ(getFrameRef(f), c.afterLoan) << c.name << ": the inner loan's end";
    }
    // Does nothing in the case without a loan, where the counts before and after are therefore
    // equal.
    outer.reset();
    for (int32_t f : lent) EXPECT_EQ(getFrameRef(f), c.afterLoan) << c.name;
    for (int32_t f : other) EXPECT_EQ(getFrameRef(f), c.step == Replace ? 2 : 1) << c.name;
    delete s;
    for (int32_t f : lent) EXPECT_EQ(getFrameRef(f), c.afterDelete) << c.name;
    for (int32_t f : other) EXPECT_EQ(getFrameRef(f), 1) << c.name;
    decFrameRefs(lent.data(), int32_t(lent.size()));
    // Gives back the extra reference that getFrames added for the caller.
    if (c.step == Fetch) decFrameRefs(lent.data(), int32_t(lent.size()));
    decFrameRefs(other.data(), int32_t(other.size()));
  }
  EXPECT_EQ(SegmentFrameLoan::current(), nullptr);
}

TEST_F(ArchiveSegTest, ClipLibrarySegmentsTakeNoBlocks) {
  MemArchivingDevice d(0);
  d.blocksPerFrame = 0;
  Archive* a = formatted(d);
  VideoArchiveSeg* s = videoSeg("lib", newFrames(4));
  // With zero blocks per frame the segment asks for no room, so add reserves nothing and the block
  // map stays empty.
  EXPECT_EQ(s->getMaxBlocks(d), 0u);
  ArchiveSeg* list[] = {s};
  ASSERT_TRUE(a->add(list, 1, nullptr).success);
  EXPECT_EQ(s->firstBlock, NO_BLOCK);
  EXPECT_EQ(s->nbBlocks, 0u);
  EXPECT_EQ(a->getBAT()->getMapSize(), 0u);
  // Being saved does not depend on owning blocks: firstBlock is NO_BLOCK, yet the segment counts
  // as stored. Code that tests firstBlock instead would get this case wrong.
  EXPECT_TRUE(s->savedOnArchive());
  // The save still seeks, passing NO_BLOCK as the position, so a device has to accept that value.
  EXPECT_EQ(d.seeks.back().position, NO_BLOCK);
  EXPECT_EQ(s->wipe(), 0);
  EXPECT_FALSE(s->savedOnArchive());
  EXPECT_EQ(a->getBAT()->getMapSize(), 0u);
  delete a;
}

TEST_F(ArchiveSegTest, FailedSaveLeavesTheSegmentOnNoArchive) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  VideoArchiveSeg* s = videoSeg("s", newFrames(2));
  // The failure is set after formatting, so only the segment's own write is hit.
  d.failOn("writeVideoSeg");
  ArchiveSeg* list[] = {s};
  VkStatus st = a->add(list, 1, nullptr);
  EXPECT_EQ(st.code, 101u);
  EXPECT_STREQ(st.message.text(), "ERROR WRITING VIDEO SEGMENTS.");
  EXPECT_FALSE(s->savedOnArchive());
  EXPECT_EQ(s->firstBlock, NO_BLOCK);
  EXPECT_EQ(s->nbBlocks, 0u);
  // No entry was made for the segment, so the archive does not own it and the test deletes it
  // itself.
  EXPECT_EQ(a->getTOC()->nbEntries, 0);
  delete s;
  delete a;
}

// A seek to the planned run that fails writes nothing: the data would land wherever the
// device stands, over another segment, while the table recorded the planned run.
TEST_F(ArchiveSegTest, AFailedSeekWritesNothingAndFailsTheSave) {
  struct Case {
    bool audio;
    const char* message;
  };
  for (const Case& c : {Case{false, "ERROR WRITING VIDEO SEGMENTS."}, Case{true, "ERROR WRITING AUDIO SEGMENTS."}}) {
    SCOPED_TRACE(c.message);
    MemArchivingDevice d;
    Archive* a = formatted(d);
    // The declared return type is needed because the two branches return different pointer types.
    auto segment = [&](const char* name) -> ArchiveSeg* {
      if (c.audio) return audioSeg(name, newFrames(2), 1024);
      return videoSeg(name, newFrames(2));
    };
    // One segment is stored first so that the device holds data a misplaced write could damage,
    // and so that the free block search at the end has a known answer.
    ArchiveSeg* first[] = {segment("one")};
    ASSERT_TRUE(a->add(first, 1, nullptr).success);
    ArchiveSeg* second[] = {segment("two")};
    // Forgets the first segment's writes, so anything logged from here on comes from the failed
    // save.
    d.writtenAt.clear();
    d.failOn("seek");
    VkStatus st = a->add(second, 1, nullptr);
    EXPECT_FALSE(st.success);
    EXPECT_EQ(st.code, 101u);
    EXPECT_STREQ(st.message.text(), c.message);
    // The message indexes the first element, which is fine on an empty list because gtest
    // evaluates the streamed part only when the check fails, and then the list has an element.
    EXPECT_TRUE(d.writtenAt.empty()) << "written at " << d.writtenAt[0];
    EXPECT_FALSE(second[0]->savedOnArchive());
    EXPECT_EQ(second[0]->firstBlock, NO_BLOCK);
    EXPECT_EQ(second[0]->nbBlocks, 0u);
    EXPECT_EQ(a->getTOC()->nbEntries, 1);
    uint32_t free;
    // The planned run must have been given back. The first segment fills the blocks from 0, so if
    // it took 4, the first free block is 4; a leaked run would push the answer higher.
    ASSERT_TRUE(a->findFreeBlocks(1, free).success);
    EXPECT_EQ(free, first[0]->nbBlocks) << "only the first segment's blocks are used";
    if (!second[0]->savedOnArchive()) delete second[0];
    delete a;
  }
}

TEST_F(ArchiveSegTest, RecordsReadBackOnNoArchiveWithTheirTables) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  std::vector<int32_t> frames = newFrames(3);
  VideoArchiveSeg* v = videoSeg("video", frames);
  AudioArchiveSeg* au = audioSeg("audio", newFrames(2), 700);
  ArchiveSeg* list[] = {v, au};
  ASSERT_TRUE(a->add(list, 2, nullptr).success);
  // Covers the record of an object with no frames, which must read back with a null table rather
  // than an empty one.
  auto* emptyAudio = new DeviceDataAudio;
  PoDeviceMemory mem(1024, 1024);
  {
    PoOutput out(mem);
    out.put(v);
    out.put(au);
    out.put(emptyAudio);
  }
  delete emptyAudio;
  // The size is passed explicitly because record bytes may be zero, and a plain C string
  // conversion would stop at the first one.
  std::string text(reinterpret_cast<const char*>(mem.data()), mem.size());
  std::istringstream is(text);
  PoInput in(is);
  VideoArchiveSeg* rv = nullptr;
  AudioArchiveSeg* ra = nullptr;
  DeviceDataAudio* rd = nullptr;
  in >> rv >> ra >> rd;
  ASSERT_TRUE(rv && ra && rd);
  EXPECT_EQ(rv->archive, nullptr) << "the stored archive id is not used";
  EXPECT_TRUE(rv->id == v->id);
  EXPECT_STREQ(rv->name.text(), "video");
  EXPECT_STREQ(rv->comment.text(), "comment");
  // The block position survives the round trip although the archive pointer does not, so a segment
  // read this way knows where its data lay but belongs to no archive.
  EXPECT_EQ(rv->firstBlock, v->firstBlock);
  EXPECT_EQ(rv->nbFrames, 3);
  EXPECT_EQ(rv->seqType, VideoArchiveSeg::SEQ_CLIP);
  ASSERT_NE(rv->devData, nullptr);
  EXPECT_EQ(std::vector<int32_t>(rv->devData->getNbTable(), rv->devData->getNbTable() + 3), frames);
  EXPECT_EQ(ra->byteSize, 700u);
  EXPECT_EQ(ra->devData->whatIs(), ClassIdDeviceDataAudio);
  EXPECT_EQ(rd->getNbFrames(), 0);
  EXPECT_EQ(rd->getNbTable(), nullptr);
  rv->unref();
  ra->unref();
  rd->unref();
  delete a;
}

TEST_F(ArchiveSegTest, FrameIdsDropRepeatsAndTagFramesForReuse) {
  ASSERT_EQ(initFrameIdMap(Frames), 0);
  struct Case {
    int keep;
    std::vector<int32_t> after;
  };
  // With keep 0 the second 7 (index 2) and the second 3 (index 4) become -1, while the first of
  // each stays. With keep 1 the table is left as it was.
  const Case cases[] = {{0, {7, 3, -1, 5, -1}}, {1, {7, 3, 7, 5, 3}}};
  for (const Case& c : cases) {
    DeviceDataVideo d;
    const int32_t table[] = {7, 3, 7, 5, 3};
    d.setNbTable(table, 5);
    d.setIdTable(c.keep);
    EXPECT_EQ(std::vector<int32_t>(d.getNbTable(), d.getNbTable() + 5), c.after) << c.keep;
    ASSERT_NE(d.getIdTable(), nullptr);
    EXPECT_TRUE(d.getIdTable()[0] == getFrameId(7));
    EXPECT_TRUE(d.getIdTable()[2] == getFrameId(7)) << "a repeat keeps its id";
    // The lookup goes through the id, not the number table, so index 2 still answers 7 where the
    // table now holds -1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.getTaggedFrameNb(i), table[i]) << i;
    EXPECT_EQ(d.getTaggedFrameNb(5), -1);
    EXPECT_EQ(d.getTaggedFrameNb(-1), -1);
  }
  DeviceDataVideo none;
  EXPECT_EQ(none.getTaggedFrameNb(0), -1) << "no id table";

  // An id that no frame of this partition carries is given to a fresh frame.
  PoDeviceMemory mem(256, 256);
  {
    // The record is built by hand, each class part nested in that of its derived class, because
    // the id it needs belongs to no frame here.
    PoOutput top(mem);
    PoOutput rec(top, ClassIdDeviceDataVideo);
    {
      PoOutput base(rec, ClassIdDeviceData);
      PoOutput pb(base, ClassIdPoBase);
      pb << PbUId();
    }
    // In the order formerWrite uses below: encoding 2, one frame number, 40, one id, the id
    // itself, then a frame count of 1 and proxy frame 0.
    rec << int(2) << int(1) << int(40) << int(1) << FrameId(77, 123456, 789) << int(1) << int(0);
  }
  std::string text(reinterpret_cast<const char*>(mem.data()), mem.size());
  std::istringstream is(text);
  PoInput in(is);
  DeviceDataVideo* stored = nullptr;
  in >> stored;
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getTaggedFrameNb(0), -1);
  int32_t fresh = allocFreeFrame();
  // Tagging puts the stored id on the fresh frame, so the same lookup that gave -1 now finds it.
  stored->tagFrameNb(fresh, 0);
  EXPECT_EQ(stored->getTaggedFrameNb(0), fresh);
  stored->unref();
}

// A damaged tree record may name the segments' comparison (code 200) over objects that are no
// segments: they order before the segments, by identity among themselves, and nothing reads
// past them. As the one entry of a table of contents the tree is refused as no segment.
TEST(ArchiveSegCompareId, TreesOfOtherObjectsReadSafely) {
  ASSERT_NE(poFunctionCode(FunctionCodeArchiveSegCompareId), nullptr);
  struct Case {
    const char* name;
    bool withSegments;
    bool asContentsEntry;
    // In "abcyx" y comes before x because its id is 1 and that of x is 2, although x is inserted
    // first: segments follow their ids, not their names or insertion order.
    const char* order;  // the objects in the order read (segments by name); null: refused
  };
  const Case cases[] = {
      {"plain objects", false, false, "abc"},
      {"plain objects and segments", true, false, "abcyx"},
      {"a contents entry", false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written ordered by identity, then the code word patched to 200. The plain objects are
    // named a, b, c in the order of their identities.
    auto* tree = new PoAvlTree(FunctionCodeSortByUId);
    tree->ref();
    std::vector<PbUId> plain;
    for (int i = 0; i < 3; ++i) {
      auto* o = new PoBase;
      plain.push_back(o->who());
      tree->insert(o);
    }
    auto label = [&plain](const PoBase* o) -> std::string {
      // The type is tested before the cast, since the tree mixes segments with plain objects that
      // have no name.
      if (o->isA(ClassIdArchiveSeg)) return static_cast<const ArchiveSeg*>(o)->name.text();
      for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] == o->who()) return std::string(1, char('a' + i));
      return "?";
    };
    if (c.withSegments) {
      tree->insert(new ArchiveSeg(PbUId(2L), "x", "", "", 0));
      tree->insert(new ArchiveSeg(PbUId(1L), "y", "", "", 0));
    }
    PoDeviceMemory d(64, 256);
    {
      PoOutput out(d);
      if (!c.asContentsEntry) {
        out.put(tree);
      } else {
        // A contents record made by hand with a count of one, whose single object is the tree
        // where a segment belongs.
        PoOutput toc(out, ClassIdArchiveTOC);
        { PoOutput b(toc, ClassIdPoBase); b << PbUId(); }
        toc << int(1);
        toc.put(tree);
        toc << int(-1) << int(0);
        toc.put(static_cast<PoBase*>(nullptr));
      }
    }
    tree->unref();
    std::string s(reinterpret_cast<const char*>(d.data()), d.size());
    // The tree record: its tag, then 52 bytes on (its class 9 and class 4 parts) its code.
    const uint32_t tag = poMagicOf(ClassIdPoAvlTree);
    // The tag is laid out high byte first, as it stands in the stream, so it can be searched for
    // as text.
    const char t[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    const size_t at = s.find(std::string(t, 4));
    ASSERT_NE(at, std::string::npos);
    // Four zero bytes confirm that the offset really lands on the code word of the identity order;
    // without this check a changed layout would let the patch damage some other field.
    ASSERT_EQ(s.substr(at + 52, 4), std::string("\0\0\0\0", 4));
    // The word is stored high byte first, so its low byte is at 52 + 3 = 55. The code 200 fits in
    // one byte, and the other three stay zero.
    s[at + 55] = char(FunctionCodeArchiveSegCompareId);

    std::istringstream is(s);
    PoInput in(is);
    if (c.asContentsEntry) {
      ArchiveTOC* toc = nullptr;
      in >> toc;
      EXPECT_TRUE(in.corrupt());
      // Either outcome is accepted, no object or a table without entries, as long as the stream is
      // marked corrupt.
      if (toc) {
        EXPECT_EQ(toc->nbEntries, 0);
        toc->unref();
      }
      continue;
    }
    PoAvlTree* got = nullptr;
    in >> got;
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(in.corrupt());
    EXPECT_EQ(got->comparisonCode(), FunctionCodeArchiveSegCompareId);
    std::vector<PoBase*> read;
    // The lambda captures nothing, so the vector it fills travels through the data pointer.
    got->forEach([](PoBase* o, void* data) { static_cast<std::vector<PoBase*>*>(data)->push_back(o); }, &read);
    std::string order;
    for (const PoBase* o : read) order += label(o);
    EXPECT_EQ(order, c.order);
    got->unref();
  }
}

// The video record with its tables written one value at a time, as before they went in one
// write each, kept as the reference of the record's bytes.
struct FormerVideoData : DeviceDataVideo {
  void formerWrite(PoOutput& out) {
    {
      PoOutput base(out, ClassIdDeviceData);
      // The qualified call writes the base class part alone, inside its own nested record.
      DeviceData::write(base);
    }
    out << int(encoding);
    // A missing table is written as a count of 0 with nothing after it. The frame count proper is
    // written again at the end, so it survives even when there are no tables.
    out << int(nbTable ? nbFrames : 0);
    if (nbTable)
      for (int32_t i = 0; i < nbFrames; ++i) out << int(nbTable[i]);
    out << int(idTable ? nbFrames : 0);
    if (idTable)
      for (int32_t i = 0; i < nbFrames; ++i) out << idTable[i];
    out << int(nbFrames) << int(getProxyFrame());
  }
};

TEST_F(ArchiveSegTest, TablesInOneWriteGiveTheFormerRecordBytes) {
  ASSERT_EQ(initFrameIdMap(Frames), 0);
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(12);
  for (int32_t n : {0, 1, 5, 128, 129, 384, 385, 1000})  // across the runs of ids and of numbers
    for (bool ids : {false, true}) {
      FormerVideoData d;
      std::vector<int32_t> table(static_cast<size_t>(n));
      for (auto& f : table) f = int32_t(rng() % 10);  // the reserved frames, always referenced
      if (n) d.setNbTable(table.data(), n);
      // Odd sizes keep repeated frames and even ones turn them into -1. With only ten frame
      // numbers to draw from, a table of 128 has at most ten real entries, so both kinds of
      // content get compared.
      if (ids) d.setIdTable(int(n % 2));
      d.setEncoding(3);
      d.setProxyFrame(n / 2);
      PoDeviceMemory now(16, 256), before(16, 256);
      {
        PoOutput top(now);
        PoOutput rec(top, ClassIdDeviceDataVideo);
        d.write(rec);
      }
      {
        PoOutput top(before);
        PoOutput rec(top, ClassIdDeviceDataVideo);
        d.formerWrite(rec);
      }
      ASSERT_EQ(std::vector<uint8_t>(now.data(), now.data() + now.size()),
                std::vector<uint8_t>(before.data(), before.data() + before.size()))
          << n << " frames" << (ids ? " with ids" : "");
    }
}

// Random gives, takes, saves, loads, unloads and releases: every frame's count stays the
// number of its holders (segment arrays, frames taken by the caller, the device's records).
TEST_F(ArchiveSegTest, RandomSequencesKeepEveryCountEqualToItsHolders) {
  std::mt19937 rng(4545);
  MemArchivingDevice d;
  Archive* a = formatted(d);
  std::vector<VideoArchiveSeg*> segs;  // each with one reference held by the test
  // For each frame, the number of references that getFrames gave the test and that it has not yet
  // given back.
  std::map<int32_t, int32_t> taken;
  // The pool's own reference keeps every frame of it allocated.
  for (int32_t f = 10; f < 60; ++f) ASSERT_EQ(allocFreeFrame(), f);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  // Recounts the holders from scratch and compares. Each array slot counts, not each segment: for
  // an unsaved segment holding {12, 12} whose frames were taken once, frame 12 needs 1 for the
  // pool, 2 for the array and 2 taken, 5 in all.
  auto check = [&](int step) {
    std::map<int32_t, int32_t> want = d.heldFrames();
    for (int32_t f = 10; f < 60; ++f) ++want[f];
    for (auto [f, n] : taken) want[f] += n;
    for (VideoArchiveSeg* s : segs)
      if (s->frames)
        for (int32_t i = 0; i < s->nbFrames; ++i) ++want[s->frames[i]];
    // A failed ASSERT leaves only this lambda, which is why the main loop asks HasFatalFailure
    // after each check.
    for (int32_t f = 10; f < 60; ++f) ASSERT_EQ(getFrameRef(f), want[f]) << "frame " << f << " at step " << step;
  };
  for (int step = 0; step < 1500; ++step) {
    switch (rng() % 7) {
      case 0: {  // give a new segment some frames, repeats allowed
        int32_t n = int32_t(rng() % 5);
        // The spare slot gives the array a real element even when n is 0.
        int32_t* f = new int32_t[size_t(n) + 1];
        for (int32_t i = 0; i < n; ++i) f[i] = int32_t(10 + rng() % 50);
        auto* s = new VideoArchiveSeg(PbUId(), "r", "", "", 0);
        // This is the test's own reference, given back by unrefArchive either in case 6 or after
        // the loop.
        s->ref();
        s->setFrames(f, n, VideoArchiveSeg::SEQ_CLIP);
        segs.push_back(s);
        break;
      }
      case 1:  // take
        if (!segs.empty()) {
          int32_t n;
          VideoArchiveSeg::FrameSeqType t;
          VideoArchiveSeg* s = segs[pick(segs.size())];
          // After an unload there may be no array, and then nothing was taken. Repeats are counted
          // once per slot, matching the references added.
          if (int32_t* f = s->getFrames(n, t))
            for (int32_t i = 0; i < n; ++i) ++taken[f[i]];
        }
        break;
      case 2:  // give back one taken frame
        if (!taken.empty()) {
          auto it = std::next(taken.begin(), long(pick(taken.size())));
          decFrameRef(it->first);
          // Entries at zero are erased so that a later pick can't release a frame the test no
          // longer holds.
          if (--it->second == 0) taken.erase(it);
        }
        break;
      case 3:  // save
        if (!segs.empty()) {
          VideoArchiveSeg* s = segs[pick(segs.size())];
          // Only a segment that is not yet stored and still has its frames can be added; one that
          // was unloaded while loose is passed over.
          if (!s->savedOnArchive() && s->frames) {
            ArchiveSeg* list[] = {s};
            ASSERT_TRUE(a->add(list, 1, nullptr).success);
          }
        }
        break;
      case 4:  // load
        if (!segs.empty()) {
          VideoArchiveSeg* s = segs[pick(segs.size())];
          // Loading a stored segment must succeed even if its frames are already in memory, and
          // must not change the balance that check verifies next.
          EXPECT_EQ(s->load(), s->savedOnArchive() ? 0 : 105);
        }
        break;
      case 5:  // unload
        if (!segs.empty()) segs[pick(segs.size())]->unload();
        break;
      case 6:  // release, as an entry that goes
        if (!segs.empty()) {
          size_t i = pick(segs.size());
          VideoArchiveSeg* s = segs[i];
          // Read before the release, since the segment may be gone afterwards. It is also taken
          // out of the list first, so that check never walks a released segment.
          bool loose = !s->savedOnArchive();
          segs.erase(segs.begin() + long(i));
          EXPECT_EQ(s->unrefArchive(), 0) << (loose ? "loose" : "stored");
        }
        break;
    }
    // The code is static and would outlive the step that set it, so each step starts from zero.
    ArchiveSeg::error = 0;
    check(step);
    if (HasFatalFailure()) break;
  }
  for (VideoArchiveSeg* s : segs) s->unrefArchive();
  // The pointers must go before the last check, which would otherwise walk released segments.
  segs.clear();
  delete a;
  // With the segments and the archive gone, the counts must come down to the pool, the frames
  // still taken and whatever the device's records hold.
  check(-1);
  for (auto [f, n] : taken)
    for (int32_t i = 0; i < n; ++i) decFrameRef(f);
}

}  // namespace
