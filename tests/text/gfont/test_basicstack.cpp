// The object stack: growth one slot at a time, the stack operators with their range checks,
// removal in place, and the execution of its objects in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/basicstack.h"
#include "text/gfont/type1/interpreter.h"

namespace {

using Stack = PoolTest;

// An object that counts its destructions.
class Probe : public BasicAdobeObject {
 public:
  // The counter belongs to the test and must outlive the probe, which writes to it as it is
  // destroyed.
  explicit Probe(int* destroyed) : BasicAdobeObject("probe", MarkType, 0), destroyed(destroyed) {}
  ~Probe() override { ++*destroyed; }
  void* getValue() override { return nullptr; }
  int* destroyed;
};

// Lists the objects from bottom to top without popping them; an empty entry shows as -999, a value
// none of these tests pushes.
std::vector<int32_t> Values(const BasicStack& stack) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < stack.Count(); ++i) values.push_back(stack[i] ? stack[i]->getIValue() : -999);
  return values;
}

// The last value ends on top. The objects come from the current pool, so a test using this needs
// one in place.
BasicStack Numbers(std::initializer_list<int32_t> values) {
  BasicStack stack(0);
  for (int32_t v : values) stack.Push(new Int(v));
  return stack;
}

TEST_F(Stack, GrowsByOneSlotSoItsCapacityIsTheLargestCountItHad) {
  BasicStack stack(0);
  EXPECT_EQ(stack.Capacity(), 0);
  EXPECT_EQ(stack[0], nullptr);
  // push +n / pop -n, then the count and capacity expected.
  struct Step { int push; int pop; int32_t count; int32_t capacity; };
  // The capacity follows the highest count and never shrinks: after 3 pushes and 2 pops it stays
  // 3, the next 2 pushes refill the free slots, and only the fourth object raises it to 4.
  // Emptying keeps 4, and 6 pushes then take it to 6.
  const Step steps[] = {{3, 0, 3, 3}, {0, 2, 1, 3}, {2, 0, 3, 3}, {1, 0, 4, 4}, {0, 4, 0, 4}, {6, 0, 6, 6}};
  for (const Step& s : steps) {
    for (int i = 0; i < s.push; ++i) ASSERT_TRUE(stack.Push(new Int(i)));
    for (int i = 0; i < s.pop; ++i) ASSERT_NE(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Count(), s.count);
    EXPECT_EQ(stack.Capacity(), s.capacity);
  }
  BasicStack sized(5);
  EXPECT_EQ(sized.Capacity(), 5);
  EXPECT_EQ(sized.Count(), 0);
  // A negative size is taken as 0.
  BasicStack negative(-3);
  EXPECT_EQ(negative.Capacity(), 0);
}

TEST_F(Stack, PopAndTopOfAnEmptyStackGiveNone) {
  BasicStack stack(0);
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.TopElement(), nullptr);
  EXPECT_EQ(stack.Count(), 0);
  // This stack has slots but no objects, which shows that Pop goes by the count and not by the
  // capacity.
  BasicStack sized(2);
  EXPECT_EQ(sized.Pop(), nullptr);
  EXPECT_EQ(sized.Count(), 0);
  Int* one = new Int(1);
  sized.Push(one);
  EXPECT_EQ(sized.TopElement(), one);
  EXPECT_EQ(sized.Pop(), one);
  EXPECT_EQ(sized.Count(), 0);
}

TEST_F(Stack, IndexCopiesTheNthObjectBelowItsCount) {
  BasicStack stack = Numbers({1, 2, 3});
  BasicAdobeObject* bottom = stack[0];
  // The number on top is the operand: it is taken off first and then counts down from the new top,
  // with 0 for the top itself. Over 1 2 3, the operand 2 reaches the 1 at the bottom.
  stack.Push(new Int(2));
  EXPECT_TRUE(stack.Index());
  EXPECT_EQ(Values(stack), (std::vector<int32_t>{1, 2, 3, 1}));
  EXPECT_EQ(stack[3], bottom) << "the same object, not a copy";
  // An operand of 0 repeats the top object, as Dup would.
  stack.Push(new Int(0));
  EXPECT_TRUE(stack.Index());
  EXPECT_EQ(Values(stack), (std::vector<int32_t>{1, 2, 3, 1, 1}));
}

TEST_F(Stack, IndexOutOfRangeOrWithoutAnIntCountPushesNothing) {
  struct Case { const char* what; BasicAdobeObject* n; };
  // With three objects left under the operand the valid range is 0 .. 2, so 3 is the first value
  // refused. A real is refused even when it holds a whole number.
  const Case cases[] = {
      {"the count itself", new Int(3)}, {"beyond the count", new Int(40)},
      {"negative", new Int(-1)}, {"a mark", new Mark("Mark")},
      {"a real", new Real(1.0f)}, {"an empty entry", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BasicStack stack = Numbers({1, 2, 3});
    // Pushing null adds an entry that counts, so that case tests an empty operand and not an empty
    // stack.
    stack.Push(c.n);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack.Index());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : Index() rangecheck\n");
    EXPECT_EQ(Values(stack), (std::vector<int32_t>{1, 2, 3})) << "the count is gone";
  }
  BasicStack empty(0);
  EXPECT_FALSE(empty.Index());
  EXPECT_EQ(empty.Count(), 0);
}

TEST_F(Stack, DupAndExchOnTooFewObjectsChangeNothing) {
  BasicStack empty(0);
  EXPECT_FALSE(empty.Dup());
  EXPECT_FALSE(empty.Exch());
  EXPECT_EQ(empty.Count(), 0);
  BasicStack one = Numbers({7});
  EXPECT_FALSE(one.Exch());
  EXPECT_EQ(Values(one), (std::vector<int32_t>{7}));
  EXPECT_TRUE(one.Dup());
  // Both slots hold the same pointer; Clear has to allow for such shared entries.
  EXPECT_EQ(one[0], one[1]);
  BasicStack two = Numbers({1, 2});
  EXPECT_TRUE(two.Exch());
  EXPECT_EQ(Values(two), (std::vector<int32_t>{2, 1}));
}

TEST_F(Stack, PullRemovesTheFirstSlotOfThatObjectAndKeepsTheOrder) {
  BasicStack stack = Numbers({1, 2, 3, 4});
  BasicAdobeObject* three = stack[2];
  // The object now sits in slots 2 and 4. Pull takes out slot 2 and moves the rest down, so the
  // second entry ends in slot 3.
  stack.Push(three);  // 1 2 3 4 3
  stack.Pull(three);
  EXPECT_EQ(Values(stack), (std::vector<int32_t>{1, 2, 4, 3}));
  EXPECT_EQ(stack[3], three);
  // An object that is not on the stack leaves it unchanged.
  Int stranger(9);
  stack.Pull(&stranger);
  EXPECT_EQ(Values(stack), (std::vector<int32_t>{1, 2, 4, 3}));
  stack.Pull(stack[0]);
  EXPECT_EQ(Values(stack), (std::vector<int32_t>{2, 4, 3}));
}

TEST_F(Stack, PutAtFillsASlotBelowTheCapacityWithoutChangingTheCount) {
  BasicStack stack(4);
  stack.Push(new Int(1));
  Int* five = new Int(5);
  // Slot 2 lies within the capacity of 4 but above the count of 1, so the object is stored yet
  // cannot be seen through the subscript.
  stack.PutAt(2, five);
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_EQ(stack[2], nullptr) << "the subscript stops at the count";
  stack.Push(new Int(2));
  stack.Push(new Int(3));
  EXPECT_EQ(stack.Count(), 3);
  EXPECT_EQ(stack[2]->getIValue(), 3) << "a push overwrites the slot above the count";
  stack.PutAt(0, five);
  EXPECT_EQ(stack[0], five);
  // The capacity is the limit here: 4 is the first index past the slots 0 .. 3. A refused index
  // prints its message and leaves count and capacity alone.
  for (int32_t index : {4, -1, 100}) {
    testing::internal::CaptureStdout();
    stack.PutAt(index, five);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error : < rangecheck > index = " + std::to_string(index) + " in BasicStack::PutAt\n");
  }
  EXPECT_EQ(stack.Count(), 3);
  EXPECT_EQ(stack.Capacity(), 4);
}

TEST_F(Stack, ReplaceAndTheSubscriptStayWithinTheCount) {
  BasicStack stack(6);
  stack.Push(new Int(1));
  stack.Push(new Int(2));
  Int* nine = new Int(9);
  stack.Replace(1, nine);
  // Slot 2 exists, as the capacity is 6, but Replace stops at the count of 2, whereas PutAt would
  // fill it.
  stack.Replace(2, nine);
  stack.Replace(-1, nine);
  EXPECT_EQ(Values(stack), (std::vector<int32_t>{1, 9}));
  EXPECT_EQ(stack[-1], nullptr);
  EXPECT_EQ(stack[2], nullptr);
}

TEST_F(Stack, ClearDestroysEachObjectOnceAndEmptiesTheStack) {
  int destroyed = 0;
  BasicStack stack(0);
  stack.Push(new Probe(&destroyed));
  stack.Push(new Probe(&destroyed));
  // The second probe now fills two of the four entries, the last being null. Deleting entry by
  // entry would destroy it twice and count 3, so Clear has to see the repeat.
  stack.Dup();
  stack.Push(nullptr);
  stack.Clear();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(stack.Pop(), nullptr);
}

TEST_F(Stack, ThePlainStackTakesNoKeyedEntries) {
  BasicStack stack(0);
  Int one(1);
  testing::internal::CaptureStderr();
  // Both forms of Put, with and without a key, refuse with one message each and store nothing.
  stack.Put(&one);
  stack.Put(&one, &one);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "should not be here\nshould not be here\n");
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(stack.Get(&one), nullptr);
}

// Creating an interpreter makes a pool of its own, and only one can be current, so this test
// cannot run on the fixture that already holds one.
TEST(StackExecution, RunsItsObjectsBottomUpUntilOneFails) {
  FontInterpreter* interpreter = FontInterpreter::Create();
  ASSERT_NE(interpreter, nullptr);
  // The objects of the program are created after the interpreter because they are allocated from
  // its pool.
  BasicStack program(0);
  program.Push(new Int(1));
  program.Push(new Int(2));
  EXPECT_EQ(program.Execute(interpreter), 1);
  // An Int executes by putting itself on the operand stack, so the order found there shows the
  // order of the run.
  EXPECT_EQ(Values(*interpreter->operandStack), (std::vector<int32_t>{1, 2}));
  // A missing object and an object that cannot execute stop the run there.
  program.Push(nullptr);
  program.Push(new Int(3));
  EXPECT_EQ(program.Execute(interpreter), 0);
  // The second run starts again at the bottom and adds 1 and 2 to the two already there; it ends
  // at the null, so 3 is not pushed.
  EXPECT_EQ(interpreter->operandStack->Count(), 4);
  BasicStack marked(0);
  marked.Push(new Mark("Mark"));
  marked.Push(new Int(4));
  testing::internal::CaptureStdout();
  // The mark lies at the bottom and fails first, so the 4 above it never runs and the operand
  // count stays as it was.
  EXPECT_EQ(marked.Execute(interpreter), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mark Not implemented yet\n");
  EXPECT_EQ(interpreter->operandStack->Count(), 4);
  delete interpreter;
  EXPECT_EQ(allocPool, nullptr);
}

}  // namespace
