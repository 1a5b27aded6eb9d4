// Geometry curves: the token block written and read back, the blocks the reader refuses (cut
// short, points beyond the count, a count after the record), copies and the sampling modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/chIO.h"
#include "render/geCurve.h"
#include "tests/render/polyhedra.h"

namespace {

using polyhedra::TextFile;
using polyhedra::Written;

// A closed Bezier curve of three 3D points with distinct handles.
CurveStruct* SampleCurve() {
  CurveStruct* c = CrvBeginClosed(BEZIER, 3);
  for (int i = 0; i < 3; ++i) {
    const float in[3] = {float(i) - 0.25f, float(2 * i), 0.5f};
    const float at[3] = {float(i), float(2 * i) + 1, 1.5f};
    const float out[3] = {float(i) + 0.25f, float(2 * i) + 2, -0.5f};
    CrvAddPt(c, SEG_BEZIER, in, at, out);
  }
  CrvEnd(c);
  CrvStride(c, 0.75f, 0);
  return c;
}

std::string Write(const CurveStruct* c) {
  ChSetIndentLevel(0);
  return Written([&](FILE* f) { geCurveWrite(f, c); });
}

CurveStruct* Read(const std::string& text) {
  TextFile file(text);
  return geCurveRead(file.get());
}

void ExpectSame(const CurveStruct* a, const CurveStruct* b) {
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->type, b->type);
  EXPECT_EQ(a->closed, b->closed);
  EXPECT_EQ(a->dimension, b->dimension);
  EXPECT_EQ(a->numPoints, b->numPoints);
  EXPECT_EQ(a->numSegments, b->numSegments);
  EXPECT_EQ(a->subdivision, b->subdivision);
  EXPECT_EQ(a->step, b->step);
  EXPECT_EQ(a->subFactor, b->subFactor);
  EXPECT_EQ(a->flags, b->flags);
  for (int32_t i = 0; i < a->numPoints && i < b->numPoints; ++i) {
    const CurveControlPoint &p = a->points[i], &q = b->points[i];
    EXPECT_EQ(p.segFlag, q.segFlag);
    for (int j = 0; j < a->dimension; ++j) {
      EXPECT_EQ(p.position[j], q.position[j]) << i << " " << j;
      EXPECT_EQ(p.inHandle[j], q.inHandle[j]) << i << " " << j;
      EXPECT_EQ(p.outHandle[j], q.outHandle[j]) << i << " " << j;
    }
  }
}

TEST(GeCurve, CreateGivesAnEmptyRecord) {
  CurveStruct* c = geCurveCreate(4);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->numPoints, 4);
  EXPECT_EQ(c->current, 0);
  EXPECT_EQ(c->cache, nullptr);
  EXPECT_EQ(c->type, 0);
  EXPECT_EQ(c->flags, 0);
  EXPECT_EQ(c->points[3].position[2], 0);
  geCurveDispose(c);
}

TEST(GeCurve, RoundTrip) {
  CurveStruct* c = SampleCurve();
  const std::string text = Write(c);
  EXPECT_EQ(text.rfind("NumPoints 3\nType BEZIER\nClosed yes\nDimension 3\nNumSegments 3\n"
                       "Subdivision STRIDE\nStep 10\nSubFactor 0.75\nFlags LINE_AS_EDGE&NO_SKIP_STRIDE\n"
                       "ControlPoints\n\tSEG_BEZIER\n",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.substr(text.size() - 9), "CurveEnd\n");
  CurveStruct* back = Read(text);
  ExpectSame(c, back);
  // The segments are recomputed: the read curve samples like the written one.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->points[1].coeffs[3][1], c->points[1].coeffs[3][1]);
  EXPECT_EQ(CrvPolyBegin(back), CrvPolyBegin(c));
  CrvPolyEnd(back), CrvPolyEnd(c);
  // Unknown words between the tokens are skipped.
  CurveStruct* noisy = Read("junk " + text.substr(0, 12) + " more junk 7 " + text.substr(12));
  ExpectSame(c, noisy);
  geCurveDispose(noisy);
  geCurveDispose(back);
  geCurveDispose(c);
}

TEST(GeCurve, NoFlagsLineWithoutNamedBits) {
  CurveStruct* c = SampleCurve();
  c->flags = 0x100;
  const std::string text = Write(c);
  EXPECT_EQ(text.find("Flags"), std::string::npos) << text;
  CurveStruct* back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->flags, 0);
  geCurveDispose(back);
  geCurveDispose(c);
}

// Every block cut short before "CurveEnd" gives null and leaves nothing allocated.
TEST(GeCurve, CutShortGivesNull) {
  CurveStruct* c = SampleCurve();
  const std::string text = Write(c);
  const size_t end = text.rfind("CurveEnd");
  for (size_t n = 0; n < end; ++n) EXPECT_EQ(Read(text.substr(0, n)), nullptr) << n;
  EXPECT_EQ(Read(""), nullptr);
  // A stream that made no record is no curve either.
  EXPECT_EQ(Read("NumPoints 2\nCurveEnd\n"), nullptr);
  geCurveDispose(c);
}

TEST(GeCurve, BlocksThatDoNotFitTheirRecordAreRefused) {
  CurveStruct* c = SampleCurve();
  const std::string text = Write(c);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // More points than "NumPoints" made room for.
  EXPECT_EQ(Read(replace("NumPoints 3", "NumPoints 2")), nullptr);
  // "NumPoints" after the record exists.
  EXPECT_EQ(Read(replace("NumPoints 3\nType BEZIER", "Type BEZIER\nNumPoints 3")), nullptr);
  // Points promised but never given.
  EXPECT_EQ(Read("NumPoints 2\nType LINEAR\nDimension 2\nCurveEnd\n"), nullptr);
  // Vectors hold at most four coordinates; negative counts are no counts.
  EXPECT_EQ(Read(replace("Dimension 3", "Dimension 5")), nullptr);
  EXPECT_EQ(Read(replace("NumPoints 3", "NumPoints -3")), nullptr);
  EXPECT_EQ(Read(replace("Type BEZIER", "Type UNKNOWN")), nullptr);
  // A segment count that does not follow from the points is the curve library's own.
  CurveStruct* back = Read(replace("NumSegments 3", "NumSegments 3000"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numSegments, 3);
  geCurveDispose(back);
  // A large count alone allocates nothing large: the block fails when its points do not come.
  EXPECT_EQ(Read("NumPoints 2000000000\nType LINEAR\nDimension 2\nControlPoints\nSEG_LINEAR\n1 2\n1 2\n1 2\nCurveEnd\n"),
            nullptr);
  geCurveDispose(c);
}

TEST(GeCurve, CopyIsDeep) {
  CurveStruct* c = SampleCurve();
  ASSERT_GT(CrvPolyBegin(c), 0);
  CrvPolyEnd(c);
  c->current = 2;
  CurveStruct* copy = geCurveCopy(c);
  ExpectSame(c, copy);
  ASSERT_NE(copy->cache, nullptr);
  EXPECT_NE(copy->cache, c->cache);
  EXPECT_NE(copy->points, c->points);
  EXPECT_EQ(copy->cache->count, c->cache->count);
  EXPECT_EQ(copy->current, 2);
  EXPECT_EQ(geCurveCopy(nullptr), nullptr);
  geCurveDispose(copy);
  geCurveDispose(c);
}

TEST(GeCurve, ChangeSubDiv) {
  CurveStruct* c = SampleCurve();
  geCurveChangeSubDiv(c, STEP, 2.9f);
  EXPECT_EQ(c->subdivision, STEP);
  EXPECT_EQ(c->step, 2);
  geCurveChangeSubDiv(c, STEP, -2.9f);  // -2 steps: refused by the curve library
  EXPECT_EQ(c->step, 2);
  geCurveChangeSubDiv(c, CHORD, 0.25f);
  EXPECT_EQ(c->subdivision, CHORD);
  EXPECT_EQ(c->subFactor, 0.25f);
  // Stride keeps the stride-skipping state: this curve keeps its segment starts.
  geCurveChangeSubDiv(c, STRIDE, 2.0f);
  EXPECT_EQ(c->subdivision, STRIDE);
  EXPECT_EQ(c->subFactor, 2.0f);
  EXPECT_EQ(CrvIsStrideSkipping(c), 0);
  testing::internal::CaptureStderr();
  geCurveChangeSubDiv(c, 3, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No such subdivision type\n");
  EXPECT_EQ(c->subdivision, STRIDE);
  // A file naming the walking state is read as a curve at rest, which takes a change.
  std::string text = Write(c);
  text.replace(text.find("Flags LINE_AS_EDGE"), 18, "Flags CHOPPING&LINE_AS_EDGE");
  CurveStruct* back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->flags & CHOPPING, 0);
  geCurveChangeSubDiv(back, CHORD, 3.0f);
  EXPECT_EQ(back->subdivision, CHORD);
  geCurveDispose(back);
  geCurveDispose(c);
}

}  // namespace
