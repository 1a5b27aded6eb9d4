// The interpreter's objects: type codes and names, dictionaries that rename what they store,
// arrays bounded by their room, strings that grow a byte at a time, equality, execution and
// the debugging dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/interpreter.h"

namespace {

using Objects = PoolTest;

// Tells a null name apart from an empty one: new Int(3) reads "(none)", while new AString(4),
// whose name is an empty string, reads "". EXPECT_STREQ then gets a real string in either case.
const char* NameOf(BasicAdobeObject* o) { return o && o->getName() ? o->getName() : "(none)"; }

TEST_F(Objects, EachClassCarriesItsTypeCodeNameAndAccess) {
  struct Case { BasicAdobeObject* object; int32_t type; const char* name; int32_t access; };
  // Rows that leave out the name or access pin the defaults: a bare Int has a null name, the
  // containers an empty one, and access falls back to AccessUnlimited. Row 0 must stay an Int
  // named "n", because the copy check after the loop casts it.
  const Case cases[] = {
      {new Int(3, "n", AccessReadOnly), IntType, "n", AccessReadOnly},
      {new Int(3), IntType, "(none)", AccessUnlimited},
      {new Real(1.5f, "r"), RealType, "r", AccessUnlimited},
      {new Bool(1, "test"), BoolType, "test", AccessUnlimited},
      {new Name("FontName", AccessExecuteOnly), NameType, "FontName", AccessExecuteOnly},
      {new AString(4), StringType, "", AccessUnlimited},
      {new StringToken("add"), StringTokenType, "add", AccessUnlimited},
      {new Mark("Mark"), MarkType, "Mark", AccessUnlimited},
      {new KeyValue(), KeyValueType, "", AccessUnlimited},
      {new Dictionary(2), DictionaryType, "", AccessUnlimited},
      {new Array(2), ArrayType, "", AccessUnlimited},
      {new Procedure(0), ProcedureType, "", AccessUnlimited}};
  for (const Case& c : cases) {
    ASSERT_NE(c.object, nullptr);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.object->getType(), c.type);
    EXPECT_STREQ(NameOf(c.object), c.name);
    EXPECT_EQ(c.object->getAccessType(), c.access);
  }
  Name* name = new Name("Subrs");
  EXPECT_STREQ(static_cast<const char*>(name->getValue()), "Subrs");
  EXPECT_NE(name->getValue(), name->getName()) << "the text is a copy of its own";
  // The copy constructor has to carry both the value and the name.
  Int copy(*static_cast<Int*>(cases[0].object));
  EXPECT_EQ(static_cast<int32_t>(copy), 3);
  EXPECT_STREQ(copy.getName(), "n");
  EXPECT_EQ(static_cast<float>(Real(Real(2.5f))), 2.5f);
}

TEST_F(Objects, ADictionaryEntryKeepsItsKeyAndTheValueItsName) {
  // The font text /a 5 def /b a def: the one Int stands under both keys.
  Dictionary* dict = new Dictionary(0);
  Int* five = new Int(5, "five");
  dict->Put(new Name("a"), five);
  // This Name is a different object from the key stored above, so the lookup succeeds by comparing
  // text and not by identity.
  Name a("a");
  BasicAdobeObject* found = dict->Get(&a);
  ASSERT_EQ(found, five);
  // Storing the found value a second time leaves its own name "five" alone. The key belongs to the
  // entry, which is how one object can stand under several keys.
  dict->Put(new Name("b"), found);
  EXPECT_STREQ(five->getName(), "five");
  EXPECT_EQ(dict->findElement("a"), five);
  EXPECT_EQ(dict->findElement("b"), five);
  ASSERT_EQ(dict->Count(), 2);
  // Entry counts in the order of insertion, and an entry's name is its key.
  EXPECT_STREQ(dict->Entry(0)->getName(), "a");
  EXPECT_STREQ(dict->Entry(1)->getName(), "b");
  // Entered under its own name, as the operators are.
  dict->Put(five);
  // The Put without a key took the object's own name as the key, so the same Int now has a third
  // entry.
  EXPECT_EQ(dict->findElement("five"), five);
  EXPECT_EQ(dict->Count(), 3);
}

TEST_F(Objects, ADictionaryTakesOnlyNameKeys) {
  Dictionary* dict = new Dictionary(0);
  Int* value = new Int(1, "kept");
  AString* text = new AString(0);
  text->Put("key");
  // The casts give the braced list a single element type, without which the loop could not deduce
  // it. The string key holds proper text and is still refused, since it is the type that counts.
  for (BasicAdobeObject* key : {static_cast<BasicAdobeObject*>(new Int(3)), static_cast<BasicAdobeObject*>(text),
                                static_cast<BasicAdobeObject*>(nullptr)}) {
    dict->Put(key, value);
    EXPECT_EQ(dict->Get(key), nullptr);
  }
  EXPECT_EQ(dict->Count(), 0);
  // A refused Put must leave the value untouched as well as the dictionary.
  EXPECT_STREQ(value->getName(), "kept");
}

TEST_F(Objects, ADictionaryReplacesTheValueOfAKeyInPlace) {
  Dictionary* dict = new Dictionary(2);
  Int* first = new Int(1);
  Int* second = new Int(2);
  dict->Put(new Name("x"), first);
  dict->Put(new Name("y"), second);
  Int* third = new Int(3);
  // A fresh Name with the text of an existing key takes over that key's entry: third lands in
  // entry 0, y stays in entry 1 and the count remains 2.
  dict->Put(new Name("x"), third);
  ASSERT_EQ(dict->Count(), 2);
  EXPECT_EQ(dict->Entry(0)->Value(), third);
  EXPECT_EQ(dict->Entry(1)->Value(), second);
  // An index equal to the count gives null.
  EXPECT_EQ(dict->Entry(2), nullptr);
  EXPECT_EQ(dict->findElement("x"), third);
  // The initial size is no limit here: a dictionary made for 2 grows to a capacity of 3, unlike
  // the keyed Put of an array.
  dict->Put(new Name("z"), new Int(4));
  EXPECT_EQ(dict->Count(), 3);
  EXPECT_EQ(dict->Capacity(), 3);
  EXPECT_EQ(dict->findElement("X"), nullptr) << "names are compared exactly";
}

TEST_F(Objects, AnArrayStoresOnlyBelowItsRoom) {
  // capacity 3; index (-1 = not an Int) → the count after Put
  struct Case { int32_t index; bool isInt; int32_t count; bool stored; };
  // The rows run in order on one array. Index 1 on the empty array makes the count 2 and leaves
  // slot 0 as a gap; 3 and 40 lie past the room and -1 below it; 0 fills the gap without raising
  // the count; 2 raises it to 3; the last row passes a Real as its key and is refused.
  const Case cases[] = {{1, true, 2, true},  {3, true, 2, false}, {-1, true, 2, false},
                        {0, true, 2, true},  {2, true, 3, true},  {2, false, 3, false},
                        {40, true, 3, false}};
  Array* array = new Array(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Int* value = new Int(100 + c.index);
    BasicAdobeObject* key = c.isInt ? static_cast<BasicAdobeObject*>(new Int(c.index))
                                    : static_cast<BasicAdobeObject*>(new Real(static_cast<float>(c.index)));
    array->Put(key, value);
    EXPECT_EQ(array->Count(), c.count);
    // The comparison is by pointer. In the Real row slot 2 already holds an Int of the same value,
    // 102, from the row before, so comparing values could not show that the new object was turned
    // away.
    EXPECT_EQ(array->Get(key) == value, c.stored);
  }
  EXPECT_EQ(array->Capacity(), 3);
  Int zero(0);
  EXPECT_EQ(array->Get(&zero)->getIValue(), 100);
  Int three(3);
  EXPECT_EQ(array->Get(&three), nullptr);
  // Slot 1 is filled, yet a Name spelling "1" is not turned into a number.
  Name notAnIndex("1");
  EXPECT_EQ(array->Get(&notAnIndex), nullptr);
}

TEST_F(Objects, AnArrayGivesItsNumbersAsFloats) {
  // A Put without an index appends and grows the array, so a start at room 0 works here, where an
  // indexed Put would be refused.
  Array* array = new Array(0);
  array->Put(new Int(2));
  array->Put(new Real(0.001f));
  array->Put(new Name("x"));
  array->Put(new Int(-7));
  // Get with a plain integer returns a float and not an object: Ints are converted, and an element
  // that is no number, like an index outside the array, reads as 0. A caller cannot tell those
  // cases from a stored zero.
  const struct { int32_t index; float value; } cases[] = {
      {0, 2.0f}, {1, 0.001f}, {2, 0.0f}, {3, -7.0f}, {4, 0.0f}, {-1, 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(array->Get(c.index), c.value) << c.index;
}

TEST_F(Objects, AStringBuiltByteByByteGrowsByOneAndStaysTerminated) {
  AString* text = new AString(0);
  EXPECT_EQ(text->Capacity(), 0);
  // Even with capacity 0 there is a terminating byte to read; the capacity does not count it.
  EXPECT_EQ(static_cast<const char*>(text->getValue())[0], 0);
  for (int i = 0; i < 300; ++i) {
    text->Put(static_cast<char>('a' + i % 26));
    // Fetched anew in each round, so that the checks do not rely on the bytes staying in place
    // while the string grows.
    const char* bytes = static_cast<const char*>(text->getValue());
    ASSERT_EQ(text->Length(), i + 1);
    ASSERT_EQ(text->Capacity(), i + 1);
    ASSERT_EQ(bytes[i + 1], 0);
    ASSERT_EQ(std::strlen(bytes), static_cast<size_t>(i + 1));
  }
  AString* sized = new AString(4);
  // Four bytes fit the given capacity exactly, so it stays 4; the fifth raises it to 5, by one and
  // not by doubling.
  sized->Put("abcd");
  EXPECT_EQ(sized->Capacity(), 4);
  sized->Put('e');
  EXPECT_EQ(sized->Capacity(), 5);
  EXPECT_STREQ(sized->Text(), "abcde");
  // Bytes counted, 0 bytes included, and the keyed Put does nothing.
  AString* binary = new AString(0);
  // The length is passed because the text has a 0 byte inside, where a count up to the terminator
  // would stop after "x".
  binary->Put("x\0y", 3);
  binary->Put(new Int(0), new Int(65));
  EXPECT_EQ(binary->Length(), 3);
  EXPECT_EQ((*binary)[1], 0);
  EXPECT_EQ((*binary)[2], 'y');
}

TEST_F(Objects, AStringIndexesWithinItsCapacity) {
  AString* text = new AString(3);
  text->Put('Q');
  // An index below the capacity but beyond the length reads the unfilled 0 bytes.
  const struct { int32_t index; int byte; bool token; } cases[] = {
      {0, 'Q', true}, {2, 0, true}, {3, 0, false}, {-1, 0, false}};
  // The byte form gives 0 both for an unfilled place and for an index out of range; only the
  // object form separates them. With capacity 3, index 2 yields a token with an empty name, while
  // 3 and -1 yield null.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(text->Get(c.index), c.byte);
    Int index(c.index);
    BasicAdobeObject* one = text->Get(&index);
    EXPECT_EQ(one != nullptr, c.token);
    if (one) {
      EXPECT_EQ(one->getType(), StringTokenType);
      EXPECT_EQ(std::strlen(one->getName()), c.byte ? 1u : 0u);
    }
  }
}

TEST_F(Objects, EqualityHoldsForTheSameTypeAndValueOnly) {
  struct Case { BasicAdobeObject* a; BasicAdobeObject* b; int eq; };
  // The mixed pairs pin that no numeric conversion takes place: Int 1 and Real 1.0 differ in
  // either order, as do Int 0 and Bool 0.
  const Case cases[] = {
      {new Int(1), new Int(1), 1},          {new Int(1), new Int(2), 0},
      {new Bool(1), new Bool(1), 1},        {new Bool(1), new Bool(0), 0},
      {new Real(1.5f), new Real(1.5f), 1},  {new Real(1.5f), new Real(2.5f), 0},
      {new Int(1), new Real(1.0f), 0},      {new Real(1.0f), new Int(1), 0},
      {new Bool(1), new Int(1), 0},         {new Int(0), new Bool(0), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a->getType()) + " " + std::to_string(c.b->getType()));
    EXPECT_EQ(*c.a == *c.b, c.eq);
    // The operators return an int of 0 or 1, so the expected result of != is 1 - eq.
    EXPECT_EQ(*c.a != *c.b, 1 - c.eq);
  }
  Name x("x");
  Int one(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(x.operator==(one), 0);
  EXPECT_EQ(x.operator!=(one), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "x == Not implemented yet\nx != Not implemented yet\n");
}

TEST(ObjectExecution, ValuesPushThemselvesAndOthersRefuse) {
  FontInterpreter* interpreter = FontInterpreter::Create();
  ASSERT_NE(interpreter, nullptr);
  BasicStack& operands = *interpreter->operandStack;
  BasicAdobeObject* pushing[] = {new Int(1), new Real(2.0f), new Bool(1), new Name("n"),
                                 new AString(0), new Dictionary(0)};
  for (BasicAdobeObject* o : pushing) {
    SCOPED_TRACE(o->getType());
    EXPECT_EQ(o->Execute(interpreter), 1);
    // Execute pushes the object itself and not a copy, hence the comparison of pointers.
    EXPECT_EQ(operands.TopElement(), o);
  }
  EXPECT_EQ(operands.Count(), 6);
  struct Refusing { BasicAdobeObject* object; const char* said; };
  Array* array = new Array(0);
  array->setName("Subrs");
  // The printed line starts with the object's name; a KeyValue made without one has an empty name,
  // which leaves the leading space.
  const Refusing refusing[] = {{array, "Subrs Not implemented yet\n"},
                               {new Mark("Mark"), "Mark Not implemented yet\n"},
                               {new KeyValue(), " Not implemented yet\n"}};
  for (const Refusing& r : refusing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.object->Execute(interpreter), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.said);
  }
  // An object that refuses returns 0 and leaves the operands as they were, still the six pushed
  // above.
  EXPECT_EQ(operands.Count(), 6);
  delete interpreter;
}

TEST(ObjectExecution, AProcedureRunsItsObjectsAndCommandsGoThroughTheDictionaries) {
  FontInterpreter* interpreter = FontInterpreter::Create();
  ASSERT_NE(interpreter, nullptr);
  Dictionary* lower = new Dictionary(0);
  Dictionary* upper = new Dictionary(0);
  lower->Put(new Name("seven"), new Int(7));
  lower->Put(new Name("both"), new Int(1));
  upper->Put(new Name("both"), new Int(2));
  // The order of the pushes matters: upper ends on top and is searched first, so "both" gives 2,
  // while "seven" is missing there and is found in lower.
  interpreter->dictStack->Push(lower);
  interpreter->dictStack->Push(upper);

  Procedure* proc = new Procedure(0);
  proc->Put(new Int(3));
  proc->Put(new StringToken("seven"));
  proc->Put(new StringToken("both"));
  // A procedure ignores a Put with a key, and a Get with one returns null although element 0
  // exists; its body grows only through the plain Put.
  proc->Put(new Name("ignored"), new Int(0));
  EXPECT_EQ(proc->Count(), 3);
  EXPECT_EQ(proc->Get(new Int(0)), nullptr);
  EXPECT_EQ(proc->Execute(interpreter), 1);
  std::vector<int32_t> values;
  for (int32_t i = 0; i < interpreter->operandStack->Count(); ++i)
    values.push_back((*interpreter->operandStack)[i]->getIValue());
  EXPECT_EQ(values, (std::vector<int32_t>{3, 7, 2})) << "the topmost dictionary decides";

  // An unknown command refuses, and the procedure stops there.
  Procedure* failing = new Procedure(0);
  failing->Put(new StringToken("nosuch"));
  // This element stands behind the unknown command to show the stop: had the run gone on, 9 would
  // be a fourth operand.
  failing->Put(new Int(9));
  testing::internal::CaptureStdout();
  EXPECT_EQ(failing->Execute(interpreter), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Font interpreter: Unknowed token! <nosuch>\n");
  EXPECT_EQ(interpreter->operandStack->Count(), 3);

  // Inside a procedure body a command is kept for later, not run.
  interpreter->procDepth = 1;
  // With procDepth at 1 the command succeeds without a lookup result on the stack: what is pushed
  // is a token named "seven", not the Int 7.
  EXPECT_EQ(interpreter->DoCommand("seven"), 1);
  BasicAdobeObject* kept = interpreter->operandStack->TopElement();
  EXPECT_EQ(kept->getType(), StringTokenType);
  EXPECT_STREQ(kept->getName(), "seven");
  interpreter->procDepth = 0;
  delete interpreter;
}

TEST_F(Objects, TheDumpWritesNameTypeAccessAndTheClassPart) {
  Array* array = new Array(2);
  array->Put(new Int(0), new Int(42, "answer"));
  // A null stored by index still counts as an element, so the dump shows 2 elements and writes an
  // error line in place of the second.
  array->Put(new Int(1), nullptr);
  testing::internal::CaptureStdout();
  array->print(0);
  AString* text = new AString(0);
  text->Put("abc");
  // The argument is the indentation in spaces: the string's braces stand 2 in, while the array,
  // printed with 0, starts at the margin and indents its element by 8.
  text->print(2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "{\n"
            "    name       : \n"
            "    type       : 4\n"
            "    access type: 0\n"
            "    num element: 2\n"
            "    stack size : 2\n"
            "    Stack elements :\n"
            "\n"
            "    Elements   : 0\n"
            "        {\n"
            "            name       : answer\n"
            "            type       : 1\n"
            "            access type: 0\n"
            "            value     : 42\n"
            "        }\n"
            "\n"
            "    Elements   : 1\n"
            "error _stack[1] = NULL\n"
            "}\n"
            "  {\n"
            "      name       : \n"
            "      type       : 8\n"
            "      access type: 0\n"
            "  abc.\n"
            "  }\n");
}

}  // namespace
