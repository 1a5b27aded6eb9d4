/*
 * Tests that check channel evaluation, key storage and group operations through the Ch functions.
 * Make turns a list of K keys into a live channel, and Reference computes the expected curve from
 * the same list in double precision, so the two results can be compared frame by frame. Other
 * tests use tables of fixed expected values, or work out the expected value from the channel's own
 * stored keys. Each test disposes the channels it makes, and several depend on the order of their
 * steps, because an evaluation refreshes slopes stored in the keys and a change query clears the
 * bits it reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "channels/channel.h"

namespace {

// Member order matters, because the tables fill K by position: frame, value, right slope, left
// slope, then the three flags. A short entry such as {5, 2, 1.5, 0, false} sets a manual right
// slope of 1.5 and leaves the left one automatic. Slopes are in value per frame.
struct K {
  double frame, value;
  double right = 0, left = 0;
  bool autoRight = true, autoLeft = true, broken = false;
};

// Builds a channel by writing the key fields directly, narrowing each double to float. Keys must
// already be in frame order, since nothing here sorts them. The caller owns the result and
// releases it with ChDispose.
ChannelStruct* Make(const std::vector<K>& keys, int32_t interp, int32_t extrap, int32_t ease) {
  ChannelStruct* c = ChAllocate("c");
  ChKeyAllocate(c, static_cast<int32_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    ChKeyStruct& k = c->keys[i];
    k.frame = static_cast<float>(keys[i].frame);
    k.value = static_cast<float>(keys[i].value);
    k.rightSlope = static_cast<float>(keys[i].right);
    k.leftSlope = static_cast<float>(keys[i].left);
    k.rightAutomaticSlope = keys[i].autoRight;
    k.leftAutomaticSlope = keys[i].autoLeft;
    k.breakSlope = keys[i].broken;
  }
  c->interpType = interp;
  c->extrapType = extrap;
  c->easeInOut = ease;
  // The writes above bypass the setters, so the channel is marked by hand as needing its slopes
  // worked out at the next evaluation.
  c->dirty = 1;
  return c;
}

// An independent evaluation in double precision, written from the rules for automatic
// slopes, cubic hermite segments in normalised form, extrapolation and cycling.
struct Reference {
  // A private copy of the keys. The constructor overwrites its automatic slopes, and the tests
  // read them back to compare with the slopes the channel stored.
  std::vector<K> k;
  int32_t interp, extrap;
  bool ease;

  // Fills in automatic slopes for hermite curves of two or more keys. In every other case the
  // slopes stay as given, so a lone key keeps its manual slope, or 0 if it has none.
  Reference(std::vector<K> keys, int32_t i, int32_t e, bool ez) : k(std::move(keys)), interp(i), extrap(e), ease(ez) {
    if (interp != ChInterpHermite || k.size() < 2) return;
    size_t n = k.size();
    // Slope of the straight line between two keys. Keys on one frame give 0 instead of a division
    // by zero.
    auto chord = [&](size_t a, size_t b) {
      double df = k[b].frame - k[a].frame;
      return df > 0 ? (k[b].value - k[a].value) / df : 0.0;
    };
    for (size_t i = 0; i < n; ++i) {
      // An inner key takes the slope between its two neighbours, whatever its own value: in the
      // irregular case the key at 1.5 gets (8 - 2) / (2.25 + 3), about 1.143. An end key is flat
      // with ease, and otherwise points along its only segment. Only frames and values are read,
      // so slopes already filled in do not influence later ones.
      double s = (i > 0 && i + 1 < n) ? chord(i - 1, i + 1) : ease ? 0.0 : i == 0 ? chord(0, 1) : chord(n - 2, n - 1);
      if (k[i].autoRight) k[i].right = s;
      if (k[i].autoLeft) k[i].left = s;
    }
  }

  // Slope that linear extrapolation continues with, before the first key when start is true and
  // after the last key otherwise. Constant interpolation falls through to 0, so its extrapolation
  // stays flat.
  double Slope(bool start) const {
    size_t n = k.size();
    if (interp == ChInterpLinear) {
      if (n < 2) return 0;
      return start ? (k[1].value - k[0].value) / (k[1].frame - k[0].frame)
                   : (k[n - 1].value - k[n - 2].value) / (k[n - 1].frame - k[n - 2].frame);
    }
    if (interp == ChInterpHermite) {
      // A broken first key is left along its own left slope. With value 1 and left slope -3 at
      // frame 0, frame -1 gives 1 + (-3)(-1) = 4. The last key uses its right slope whether broken
      // or not.
      if (start) return k[0].broken ? k[0].left : k[0].right;
      return k[n - 1].right;
    }
    return 0;
  }

  // Wraps the frame first if cycling, then handles the ends, then finds the segment. The end
  // checks must precede the search: they also answer for a single key, and they guarantee that the
  // search stops before running off the array.
  double operator()(double f) const {
    size_t n = k.size();
    if (extrap == ChExtrapCycle && n >= 2) {
      // Wrapping keeps both end frames: with keys at 10 and 20, frame 30 becomes 20 and stops
      // there, giving the last key's value and not the first's. A zero period skips both loops.
      // The loops move one period at a time, so they suit only frames within a moderate number of
      // periods from the keys.
      double period = k[n - 1].frame - k[0].frame;
      while (period > 0 && f < k[0].frame) f += period;
      while (period > 0 && f > k[n - 1].frame) f -= period;
    }
    if (f <= k[0].frame + 0.001) {
      return extrap == ChExtrapLinear ? k[0].value + Slope(true) * (f - k[0].frame) : k[0].value;
    }
    if (f >= k[n - 1].frame - 0.001) {
      return extrap == ChExtrapLinear ? k[n - 1].value + Slope(false) * (f - k[n - 1].frame) : k[n - 1].value;
    }
    size_t i = 1;
    // Stops at the first key, from the second on, that the frame is on or before. Being within
    // 0.001 of a key returns its value exactly, even for constant interpolation. Past this loop
    // the frame lies strictly after key i - 1 and before key i, so the width below is positive.
    for (; i < n; ++i) {
      if (std::fabs(f - k[i].frame) < 0.001) return k[i].value;
      if (f < k[i].frame) break;
    }
    const K& a = k[i - 1];
    const K& b = k[i];
    double w = b.frame - a.frame;
    double u = (f - a.frame) / w;
    if (interp == ChInterpConstant) return a.value;
    if (interp == ChInterpLinear) return a.value + (b.value - a.value) * u;
    // The incoming slope is the left one only if the key is broken; otherwise the right slope
    // serves both sides.
    double m0 = a.right, m1 = b.broken ? b.left : b.right;
    // Weights for u running from 0 to 1. Slopes are per frame, so they are multiplied by the width
    // w when used. For the eased pair (0, 0) and (10, 10) at frame 2.5, u is 0.25, both slopes are
    // 0 and h01 is 0.15625, which gives 1.5625.
    double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
    double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
    return h00 * a.value + h10 * w * m0 + h01 * b.value + h11 * w * m1;
  }
};

struct EvalCase {
  const char* name;
  std::vector<K> keys;
  int32_t interp, extrap, ease;
};

const std::vector<EvalCase>& EvalCases() {
  static const std::vector<EvalCase> cases = {
      {"two keys eased", {{0, 0}, {10, 10}}, ChInterpHermite, ChExtrapConstant, 1},
      {"two keys not eased", {{0, 0}, {10, 10}}, ChInterpHermite, ChExtrapLinear, 0},
      {"hill eased", {{0, 0}, {10, 10}, {20, 0}}, ChInterpHermite, ChExtrapConstant, 1},
      {"irregular hermite not eased", {{-3, 2}, {1.5, -4}, {2.25, 8}, {11, 1}, {40, 3}},
       ChInterpHermite, ChExtrapLinear, 0},
      {"manual and broken slopes",
       {{0, 1, 2, 0, false, true}, {4, 3, 0.5, -1, false, false, true}, {9, -2}, {15, 5, 1.5, 0, false}},
       ChInterpHermite, ChExtrapLinear, 1},
      {"broken first key starts linear extrapolation",
       {{0, 1, 2, -3, false, false, true}, {6, 0}}, ChInterpHermite, ChExtrapLinear, 0},
      {"linear", {{2, 1}, {5, 7}, {6, -1}}, ChInterpLinear, ChExtrapLinear, 1},
      {"constant", {{2, 1}, {5, 7}, {6, -1}}, ChInterpConstant, ChExtrapLinear, 1},
      {"cycle hermite", {{10, 0}, {15, 3}, {20, 10}}, ChInterpHermite, ChExtrapCycle, 0},
      {"cycle linear", {{-4, 2}, {1, 5}, {3, -1}}, ChInterpLinear, ChExtrapCycle, 1},
      {"one key with a manual slope", {{5, 2, 1.5, 0, false}}, ChInterpHermite, ChExtrapLinear, 1},
  };
  return cases;
}

// Needs at least one key. The frames cover points far outside, points just beyond each end, each
// key, a point 0.0004 after it that must still count as on the key, and five fractions of each
// segment. Far frames exercise repeated wrapping: with keys from 10 to 20, -1000.25 wraps to
// 19.75.
std::vector<double> SampleFrames(const std::vector<K>& keys) {
  std::vector<double> frames = {-1000.25, -37.5, keys.front().frame - 7.3, keys.back().frame + 13.7, 999.9};
  for (size_t i = 0; i < keys.size(); ++i) {
    frames.push_back(keys[i].frame);
    frames.push_back(keys[i].frame + 0.0004);
    if (i + 1 < keys.size()) {
      double w = keys[i + 1].frame - keys[i].frame;
      for (double q : {0.1, 0.25, 0.5, 0.77, 0.93}) frames.push_back(keys[i].frame + q * w);
    }
  }
  return frames;
}

TEST(ChannelEvaluation, MatchesAnIndependentEvaluation) {
  for (const EvalCase& c : EvalCases()) {
    ChannelStruct* ch = Make(c.keys, c.interp, c.extrap, c.ease);
    Reference ref(c.keys, c.interp, c.extrap, c.ease != 0);
    // Extrapolation uses the slopes as last computed: one evaluation inside brings them up.
    if (c.keys.size() > 1) {
      ChGetInterpolatedValue(ch, static_cast<float>((c.keys[0].frame + c.keys[1].frame) / 2));
    }
    for (double f : SampleFrames(c.keys)) {
      double expected = ref(f);
      double got = ChGetInterpolatedValue(ch, static_cast<float>(f));
      // The tolerance is relative above 1, since float error grows with the value: near 1000 it is
      // about 0.2.
      EXPECT_NEAR(got, expected, 2e-4 * std::max(1.0, std::fabs(expected))) << c.name << " at " << f;
    }
    if (c.interp == ChInterpHermite) {
      // A single key is skipped because the reference works out no slopes for it. The comparison
      // relies on the evaluations above having written the computed slopes back into the keys.
      for (size_t i = 0; i < c.keys.size() && c.keys.size() > 1; ++i) {
        EXPECT_NEAR(ch->keys[i].rightSlope, ref.k[i].right, 1e-5) << c.name << " right slope " << i;
        EXPECT_NEAR(ch->keys[i].leftSlope, ref.k[i].left, 1e-5) << c.name << " left slope " << i;
      }
      // The curve leaves each key with its right slope and arrives with the incoming one.
      for (size_t i = 0; i + 1 < c.keys.size(); ++i) {
        float f0 = ch->keys[i].frame, f1 = ch->keys[i + 1].frame, h = 0.01f;
        // Samples start 0.01 from the key, outside the 0.001 within which evaluation returns the
        // key's own value; closer samples would measure that flat spot instead of the curve.
        double out = (ChGetInterpolatedValue(ch, f0 + 2 * h) - ChGetInterpolatedValue(ch, f0 + h)) / h;
        double in = (ChGetInterpolatedValue(ch, f1 - h) - ChGetInterpolatedValue(ch, f1 - 2 * h)) / h;
        double m1 = ref.k[i + 1].broken ? ref.k[i + 1].left : ref.k[i + 1].right;
        // The quotient measures the slope about 0.015 frames away from the key, where the curve
        // has already turned a little, so the allowance widens for strongly bent segments.
        double curvature = 0.5 + std::fabs(ch->keys[i].b) * 0.05;
        EXPECT_NEAR(out, ref.k[i].right, curvature) << c.name << " leaving key " << i;
        EXPECT_NEAR(in, m1, curvature + std::fabs(ch->keys[i].a) * 0.1) << c.name << " arriving " << i + 1;
      }
    }
    ChDispose(&ch);
  }
}

TEST(ChannelEvaluation, DocumentedValues) {
  struct Case {
    const char* name;
    std::vector<K> keys;
    int32_t interp, extrap, ease;
    float frame;
    // A negative number is a marker, not a value: it asks only for a result from 0 to 10. A case
    // whose exact result is negative therefore cannot be expressed in this table.
    float expected;
  } cases[] = {
      {"eased S curve midpoint", {{0, 0}, {10, 10}}, ChInterpHermite, ChExtrapConstant, 1, 5, 5},
      {"eased S curve quarter", {{0, 0}, {10, 10}}, ChInterpHermite, ChExtrapConstant, 1, 2.5f, 1.5625f},
      {"straight without ease", {{0, 0}, {10, 10}}, ChInterpHermite, ChExtrapConstant, 0, 2.5f, 2.5f},
      {"cycle 25 as 15", {{10, 0}, {20, 10}}, ChInterpLinear, ChExtrapCycle, 1, 25, 5},
      {"cycle 5 as 15", {{10, 0}, {20, 10}}, ChInterpLinear, ChExtrapCycle, 1, 5, 5},
      {"cycle 20 is the last key", {{10, 0}, {20, 10}}, ChInterpLinear, ChExtrapCycle, 1, 20, 10},
      {"cycle 30 as 20", {{10, 0}, {20, 10}}, ChInterpLinear, ChExtrapCycle, 1, 30, 10},
      {"cycle of one key is constant", {{10, 4}}, ChInterpLinear, ChExtrapCycle, 1, 55, 4},
      {"near a key gives its value", {{0, 0}, {10, 10}, {20, 0}}, ChInterpHermite, ChExtrapConstant, 0, 10.0009f, 10},
      {"one key hermite linear slope", {{5, 2, 1.5, 0, false}}, ChInterpHermite, ChExtrapLinear, 1, 7, 5},
      {"one key linear extrapolation", {{5, 2}}, ChInterpLinear, ChExtrapLinear, 1, 70, 2},
      {"cycle with zero period is constant", {{5, 1}, {5, 2}}, ChInterpHermite, ChExtrapCycle, 1, 100, 2},
      {"zero period below", {{5, 1}, {5, 2}}, ChInterpHermite, ChExtrapCycle, 1, -1e30f, 1},
      {"cycle of a huge frame ends", {{0, 0}, {10, 10}}, ChInterpLinear, ChExtrapCycle, 1, 1e30f, -1},
      // Keys whose difference is beyond the float range.
      {"linear across the float range", {{0, 3e38}, {10, -3e38}}, ChInterpLinear, ChExtrapConstant, 0, 5, 0},
      {"linear extrapolation past it is held",
       {{0, 3e38}, {10, -3e38}}, ChInterpLinear, ChExtrapLinear, 0, -10, FLT_MAX},
      {"linear extrapolation after the keys is held",
       {{0, -3e38}, {10, 3e38}}, ChInterpLinear, ChExtrapLinear, 0, 20, FLT_MAX},
      // Hand slopes whose cubic goes beyond the float range in single precision.
      {"hermite steep slopes between equal values",
       {{0, 0, 3e38, 0, false, false}, {2, 0, 3e38, 0, false, false}}, ChInterpHermite, ChExtrapConstant, 0, 1, 0},
      {"hermite steep broken slope arriving",
       {{0, 0, 3e38, 0, false, false}, {2, 0, 0, 3e38, false, false, true}}, ChInterpHermite, ChExtrapConstant, 0, 1, 0},
      {"hermite beyond the float range is held",
       {{0, 0, 3e38, 0, false, false}, {100, 0, 3e38, 0, false, false}}, ChInterpHermite, ChExtrapConstant, 0, 21,
       FLT_MAX},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = Make(c.keys, c.interp, c.extrap, c.ease);
    float got = ChGetInterpolatedValue(ch, c.frame);
    if (c.expected < 0) {
      // At frame 1e30 neighbouring floats are far more than one period of 10 apart, so no exact
      // place in the cycle can be expected. The test asks that the call returns with a value
      // between those of the keys; a NaN fails both comparisons.
      EXPECT_TRUE(got >= 0 && got <= 10) << c.name << ": " << got;
    } else {
      EXPECT_NEAR(got, c.expected, 1e-5) << c.name;
    }
    ChDispose(&ch);
  }
  ChannelStruct* empty = ChAllocate("e");
  empty->value = 3.5f;
  EXPECT_EQ(ChGetInterpolatedValue(empty, 10), 3.5f) << "no keys: the current value";
  ChDispose(&empty);
}

TEST(ChannelEvaluation, KeysOnOneFrameStayFinite) {
  struct Case {
    const char* name;
    std::vector<K> keys;
    int32_t ease, extrap;
  } cases[] = {
      {"pair inside", {{0, 0}, {10, 5}, {10, 7}, {20, 0}}, 0, ChExtrapLinear},
      {"three on one frame", {{0, 0}, {5, 1}, {5, 2}, {5, 3}, {10, 0}}, 0, ChExtrapLinear},
      {"equal first pair", {{0, 0}, {0, 1}, {10, 2}}, 0, ChExtrapLinear},
      {"equal last pair", {{0, 0}, {10, 1}, {10, 2}}, 0, ChExtrapLinear},
      {"all on one frame", {{3, 0}, {3, 1}, {3, 2}}, 0, ChExtrapCycle},
  };
  for (const Case& c : cases) {
    for (int32_t interp : {ChInterpConstant, ChInterpLinear, ChInterpHermite}) {
      ChannelStruct* ch = Make(c.keys, interp, c.extrap, c.ease);
      // Steps of 0.25 are exact in float, so the sweep lands precisely on the shared frames as
      // well as between and outside them.
      for (float f = -15; f <= 25; f += 0.25f) {
        float v = ChGetInterpolatedValue(ch, f);
        EXPECT_TRUE(std::isfinite(v)) << c.name << " interp " << interp << " at " << f;
      }
      for (int32_t i = 0; i < ch->size; ++i) {
        EXPECT_TRUE(std::isfinite(ch->keys[i].rightSlope) && std::isfinite(ch->keys[i].a)) << c.name;
      }
      ChDispose(&ch);
    }
  }
}

// Hermite segments between finite keys and hand slopes whose coefficients or values are beyond
// the float range follow the curve across the segment, held to the float range.
TEST(ChannelEvaluation, SteepHermiteSegmentsFollowTheCurveHeldToTheFloatRange) {
  struct Case {
    const char* name;
    std::vector<K> keys;
  } cases[] = {
      {"steep slopes between equal values", {{0, 0, 3e38, 0, false, false}, {2, 0, 3e38, 0, false, false}}},
      {"opposite steep slopes", {{0, 0, 3e38, 0, false, false}, {2, 0, -3e38, 0, false, false}}},
      {"long steep segment", {{0, 0, 3e38, 0, false, false}, {100, 0, -3e38, 0, false, false}}},
      {"values at both ends of the float range", {{0, -3e38, 0, 0, false, false}, {1, 3e38, 0, 0, false, false}}},
      {"frames across the float range", {{-3e38, 0, 3e38, 0, false, false}, {3e38, 0, 3e38, 0, false, false}}},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = Make(c.keys, ChInterpHermite, ChExtrapConstant, 0);
    Reference ref(c.keys, ChInterpHermite, ChExtrapConstant, false);
    const K& k0 = ref.k[0];
    const K& k1 = ref.k[1];
    double w = k1.frame - k0.frame;
    // The largest quantity entering the cubic, with slopes multiplied by the width. Large terms
    // may cancel to a small result, so the error is judged against them: slopes of 3e38 over 2
    // frames give a scale of 6e38.
    double scale = std::max({1.0, std::fabs(k0.value), std::fabs(k1.value), std::fabs(k0.right) * w,
                             std::fabs(k1.right) * w});
    for (int i = 1; i < 64; ++i) {
      // Rounded to float before either side uses it, so the reference and the channel evaluate the
      // same frame even where floats are widely spaced.
      float f = static_cast<float>(k0.frame + w * i / 64);
      // The reference can exceed the float range because it works in double, so it is held to the
      // same limits before the comparison.
      double expected = std::clamp(ref(f), -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
      float got = ChGetInterpolatedValue(ch, f);
      EXPECT_NEAR(got, expected, 1e-5 * scale) << c.name << " at " << f;
    }
    ChDispose(&ch);
  }
}

// A long leaf with runs of keys on one frame and keys closer than the key tolerance: at every
// frame the constant and linear values are those of the first key after the first that the
// frame is on (within 0.001) or before.
TEST(ChannelEvaluation, SegmentOfALongLeaf) {
  std::vector<K> keys;
  // Both extra keys can fall on one step: i = 38 gives keys at 57, 57 and 57.0004. Steps are 1.5
  // apart, so the list stays in frame order.
  for (int i = 0; i < 600; ++i) {
    double f = i * 1.5;
    keys.push_back({f, std::sin(0.3 * i)});
    if (i % 7 == 3) keys.push_back({f, 2.0 + i});            // a second key on the frame
    if (i % 11 == 5) keys.push_back({f + 0.0004, -1.0 - i});  // one within the tolerance
  }
  for (int32_t interp : {ChInterpConstant, ChInterpLinear}) {
    ChannelStruct* ch = Make(keys, interp, ChExtrapConstant, 0);
    const ChKeyStruct* k = ch->keys;
    int mismatches = 0;
    for (int32_t i = 0; i < ch->size && mismatches < 5; ++i) {
      // Offsets on both sides of the 0.001 tolerance, inside it and just outside, plus two that
      // reach well into the neighbouring segments.
      for (float d : {-0.6f, -0.0009f, -0.0002f, 0.0f, 0.0003f, 0.0011f, 0.7f}) {
        float f = k[i].frame + d;
        // Frames at or beyond the ends belong to extrapolation. Skipping them also ensures that
        // the search below finds a key before the end of the array.
        if (f <= k[0].frame + 0.001f || f >= k[ch->size - 1].frame - 0.001f) continue;
        int32_t j = 1;
        while (!(std::fabs(f - k[j].frame) < 0.001 || f < k[j].frame)) ++j;
        float want = k[j].value;
        if (!(std::fabs(f - k[j].frame) < 0.001)) {
          const ChKeyStruct& a = k[j - 1];
          const ChKeyStruct& b = k[j];
          want = a.value;
          if (interp == ChInterpLinear && b.frame - a.frame > 0)
            want = a.value + (b.value - a.value) * (f - a.frame) / (b.frame - a.frame);
        }
        float got = ChGetInterpolatedValue(ch, f);
        // The comparison is exact, so the expected value is worked out in float from the stored
        // keys. Rearranging that arithmetic could round differently and report false mismatches.
        if (got != want) {
          ++mismatches;
          ADD_FAILURE() << "interp " << interp << " at " << f << ": " << got << " for " << want;
        }
      }
    }
    ChDispose(&ch);
  }
}

// Operations that change keys or the ease of a channel whose cache is up to date: the next
// evaluation must give the curve of the new state, as a freshly made channel does.
TEST(ChannelEvaluation, CachedSlopesFollowChangesOfKeysAndEase) {
  struct Case {
    const char* name;
    std::function<ChannelStruct*()> changed;
    std::vector<K> keys;
    int32_t ease;
  } cases[] = {
      {"ease turned off",
       [] {
         ChannelStruct* c = Make({{0, 0}, {10, 10}}, ChInterpHermite, ChExtrapConstant, 1);
         // Evaluating first brings the stored slopes up to date, so the case fails if the ease
         // change does not cause them to be recomputed: frame 2.5 must move from 1.5625 to 2.5.
         ChGetInterpolatedValue(c, 5);
         ChSetEaseInOut(c, 0);
         return c;
       },
       {{0, 0}, {10, 10}}, 0},
      {"keys allocated on a new channel and set",
       [] {
         // Interpolation, ease and the first key's frame are left as allocated, so this case also
         // depends on those defaults being hermite, ease on and frame 0.
         ChannelStruct* c = ChAllocate("c");
         ChKeyAllocate(c, 2);
         ChKeySetValue(ChGetKeyFromIndex(c, 0), 2);
         ChKeySetFrame(ChGetKeyFromIndex(c, 1), 10);
         ChKeySetValue(ChGetKeyFromIndex(c, 1), 6);
         return c;
       },
       {{0, 2}, {10, 6}}, 1},
      {"keys copied over evaluated keys",
       [] {
         ChannelStruct* from = Make({{0, 0}, {4, 8}, {10, 1}}, ChInterpHermite, ChExtrapConstant, 1);
         ChannelStruct* c = Make({{0, 5}, {10, 5}}, ChInterpHermite, ChExtrapConstant, 1);
         ChGetInterpolatedValue(c, 5);
         ChCopyKeys(from, c, 0);
         // The source is gone before the copy is evaluated, so the copied keys must not depend on
         // it.
         ChDispose(&from);
         return c;
       },
       {{0, 0}, {4, 8}, {10, 1}}, 1},
  };
  for (const Case& c : cases) {
    ChannelStruct* ch = c.changed();
    ChannelStruct* fresh = Make(c.keys, ChInterpHermite, ChExtrapConstant, c.ease);
    for (float f : {1.0f, 2.5f, 5.0f, 7.5f, 9.0f}) {
      EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ch, f), ChGetInterpolatedValue(fresh, f)) << c.name << " at " << f;
    }
    ChDispose(&ch);
    ChDispose(&fresh);
  }
}

TEST(ChannelValues, SetResetClipAndChanges) {
  ChannelStruct* group = ChAllocate("g");
  ChannelStruct* a = ChAllocate("a");
  ChannelStruct* b = ChAllocate("b");
  ChSetFather(a, group);
  ChSetFather(b, group);
  ChSetValueClipping(group, 1, 0, 1);
  ChSetValueClipping(b, 1, -5, 5);
  ChSetValue(group, 3);
  EXPECT_EQ(a->value, 1.0f) << "the group's range applies";
  EXPECT_EQ(b->value, 3.0f) << "the leaf's own range comes first";
  // Setting a value raises every bit. A query returns those of the requested bits that are raised
  // and clears just these, which is why the three queries give different answers.
  EXPECT_EQ(ChCheckChanged(group, 0x3), 0x3);
  EXPECT_EQ(ChCheckChanged(group, 0x3), 0) << "bits are cleared";
  EXPECT_EQ(ChCheckChanged(group, ~0), ~0x3) << "the other bits stay";
  // The clipped set above already left 1 here, and the queries on the group cleared this leaf's
  // bits too.
  ChSetValue(a, 1);
  EXPECT_EQ(ChCheckChanged(a, ~0), 0) << "the same value sets no change";

  // The default goes to the leaves under the group, and the reset below reads it from them.
  ChSetDefaultValue(group, 7);
  EXPECT_EQ(ChGetDefaultValue(group), 0.0f) << "a group's own default is not set";
  ChResetToDefault(group);
  EXPECT_EQ(a->value, 7.0f) << "a reset is not clipped";

  ChKey(a, 0, 0);
  a->keys[0].value = 4;
  ChKey(a, 10, 0);
  a->keys[1].value = -4;
  ChSetInterpType(a, ChInterpLinear);
  // The line from 4 to -4 over 10 frames gives 2.4 at frame 2 and -2.4 at frame 8, which the
  // group's range of 0 to 1 cuts to 1 and 0.
  EXPECT_EQ(ChGetInterpolatedValue(a, 2), 1.0f) << "evaluation is clipped";
  EXPECT_EQ(ChGetInterpolatedValue(a, 8), 0.0f);
  ChUpdateMotion(group, 5);
  EXPECT_EQ(a->value, 0.0f);
  EXPECT_EQ(b->value, 7.0f) << "a leaf without keys keeps its value";

  float lo, hi;
  // This leaf has no range of its own, so the group's is reported. No frame range was set on
  // either, hence the 0 below.
  EXPECT_EQ(ChGetValueClipping(a, &lo, &hi), 1);
  EXPECT_EQ(hi, 1.0f);
  EXPECT_EQ(ChGetFrameClipping(a, &lo, &hi), 0);
  ChDispose(&group);
}

TEST(ChannelValues, TypeLabelsOfSelectedLeaves) {
  ChannelStruct* group = ChAllocate("g");
  ChannelStruct* leaves[3];
  for (auto& l : leaves) {
    l = ChAllocate("l");
    ChSetFather(l, group);
  }
  struct Case {
    int32_t selected[3];
    int32_t types[3];
    // The type shared by all selected leaves, or -1 if none is selected or they differ. In the
    // second row the middle leaf's type 2 is ignored because it is not selected.
    int32_t label;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, -1},
      {{1, 0, 1}, {1, 2, 1}, 1},
      {{1, 1, 0}, {2, 1, 1}, -1},
      {{0, 1, 0}, {0, 0, 2}, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      leaves[i]->selected = c.selected[i];
      leaves[i]->interpType = c.types[i];
      leaves[i]->extrapType = c.types[i];
    }
    EXPECT_EQ(ChGetInterpTypeLabel(group), c.label);
    EXPECT_EQ(ChGetExtrapTypeLabel(group), c.label);
  }
  ChSetInterpType(group, ChInterpLinear);
  // Relies on the selection left by the last row of the table, where only the middle leaf is
  // selected.
  ChSetInterpTypeSelected(group, ChInterpConstant);
  EXPECT_EQ(leaves[1]->interpType, ChInterpConstant);
  EXPECT_EQ(leaves[0]->interpType, ChInterpLinear);
  ChDispose(&group);
}

TEST(ChannelKeys, LookupAllocationAndCopies) {
  ChannelStruct* c = Make({{0, 1}, {10, 2}, {20, 3}}, ChInterpHermite, ChExtrapConstant, 1);
  EXPECT_EQ(ChFindKey(c, 10.4f, 0.5f), 1);
  EXPECT_EQ(ChFindKey(c, 10.6f, 0.5f), -1);
  EXPECT_EQ(ChGetKeyIndexFromFrame(c, 20.0009f), 2);
  EXPECT_EQ(ChGetKeyFromFrame(c, 19.998f), nullptr);
  EXPECT_EQ(ChGetKeyFromIndex(c, 3), nullptr);
  EXPECT_EQ(ChGetKeyFromIndex(c, -1), nullptr);
  EXPECT_EQ(ChKeyAllocate(c, 4), 0) << "a channel that has keys is refused";

  ChannelStruct* d = ChAllocate("d");
  EXPECT_EQ(ChKeyAllocate(d, 0), 0);
  EXPECT_EQ(ChKeyAllocate(d, -3), 0);
  c->keys[0].frameLock = 1;
  // The last argument reverses the order of the keys in the array. Frames are carried over
  // unchanged, so the copy starts at 20 and the locked first key ends up last.
  ChCopyKeys(c, d, 1);
  ASSERT_EQ(d->size, 3);
  EXPECT_EQ(d->keys[0].frame, 20.0f);
  EXPECT_EQ(d->keys[2].frameLock, 1) << "every field is copied";
  ChannelStruct* none = ChAllocate("n");
  ChCopyKeys(none, d, 0);
  EXPECT_EQ(d->size, 0);
  EXPECT_EQ(d->keys, nullptr);

  ChKeyStruct* k = ChGetKeyFromIndex(c, 1);
  // The key is at frame 10 with value 2. The point is 0.05 frames away, which counts as 0.1, so
  // the slope is (3 - 2) / 0.1 = 10.
  ChKeySetRightVelFromPoint(k, 10.05f, 3);
  EXPECT_NEAR(ChKeyGetRightVel(k), 10.0f, 1e-4) << "a handle closer than 0.1 divides by 0.1";
  // A left handle placed after its key also counts as 0.1 frames away, giving (2 - 0) / 0.1 = 20.
  // At frame 8 the true distance of 2 applies and the slope is 1.
  ChKeySetLeftVelFromPoint(k, 12, 0);
  EXPECT_NEAR(ChKeyGetLeftVel(k), 20.0f, 1e-4);
  ChKeySetLeftVelFromPoint(k, 8, 0);
  EXPECT_NEAR(ChKeyGetLeftVel(k), 1.0f, 1e-6);
  EXPECT_EQ(ChKeyGetFrame(nullptr), 0.0f);
  ChDispose(&c);
  ChDispose(&d);
  ChDispose(&none);
}

// A tangent handle taken through a point close to the key in frames and far from it in value:
// the slope is held to the float range, so the segment still evaluates; a point that is not a
// number leaves the slope as it was.
TEST(ChannelKeys, HandlePointsFarInValueGiveSlopesHeldToTheFloatRange) {
  struct Case {
    const char* name;
    bool right;
    float keyValue, frame, value;
    // The short distance of 0.05 counts as 0.1, so 4e37 gives 4e38, beyond the largest float of
    // about 3.4e38, and is held there. In the NaN rows the expected 1 is the slope the key started
    // with.
    float slope;
  } cases[] = {
      {"right handle 0.05 frame after the key", true, 0, 0.05f, 4e37f, FLT_MAX},
      {"left handle 0.05 frame before the key", false, 0, -0.05f, 4e37f, -FLT_MAX},
      {"right handle from one end of the float range to the other", true, -3e38f, 1, 3e38f, FLT_MAX},
      {"right handle within the range", true, 2, 0.05f, 3, 10},
      {"right handle at no number", true, 0, 1, NAN, 1},
      {"left handle at no number", false, 0, -1, NAN, 1},
  };
  for (const Case& c : cases) {
    // The handle's key sits between two others, so both its slopes shape a segment.
    ChannelStruct* ch = Make({{-10, 0, 1, 1, false, false, true}, {0, c.keyValue, 1, 1, false, false, true},
                              {10, 0, 1, 1, false, false, true}},
                             ChInterpHermite, ChExtrapConstant, 0);
    ChKeyStruct* k = &ch->keys[1];
    if (c.right) ChKeySetRightVelFromPoint(k, c.frame, c.value);
    else ChKeySetLeftVelFromPoint(k, c.frame, c.value);
    EXPECT_EQ(c.right ? k->rightSlope : k->leftSlope, c.slope) << c.name;
    ch->dirty = 1;
    // Each side is evaluated in the segment its handle shapes: the right slope acts after the key
    // and, as the key is broken, the left slope acts before it.
    const float v = ChGetInterpolatedValue(ch, c.right ? 5 : -5);
    EXPECT_TRUE(std::isfinite(v)) << c.name << ": value " << v;
    ChDispose(&ch);
  }
}

}  // namespace
