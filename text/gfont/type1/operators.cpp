#include "text/gfont/type1/operators.h"

#include <cstring>

#include "text/gfont/type1/encodings.h"
#include "text/gfont/type1/fontfile.h"
#include "text/gfont/type1/interpreter.h"

namespace {

bool Is(BasicAdobeObject* object, int32_t type) { return object && object->getType() == type; }

const char* NameText(BasicAdobeObject* name) { return static_cast<const char*>(name->getValue()); }

bool BoolValue(BasicAdobeObject* object) { return *static_cast<int32_t*>(object->getValue()) != 0; }

// A size operand of dict, array and string: an Int from 0 to the largest object size.
bool IsSize(BasicAdobeObject* object) {
  return Is(object, IntType) && object->getIValue() >= 0 &&
         object->getIValue() <= SystemDictionary::MaxObjectSize;
}

// The operands of one operator, popped all at once: operand[0] is the deepest. Fewer on the
// stack than asked for pops what there is and fails; a popped entry that holds no object
// fails too, since no operator takes one.
class Operands {
 public:
  Operands(BasicStack& stack, int32_t n) {
    int32_t available = stack.Count() < n ? stack.Count() : n;
    complete = available == n;
    for (int32_t i = available - 1; i >= 0; --i) {
      operand[i] = stack.Pop();
      if (!operand[i]) complete = false;
    }
  }
  explicit operator bool() const { return complete; }
  BasicAdobeObject* operator[](int i) const { return operand[i]; }

 private:
  BasicAdobeObject* operand[4] = {nullptr, nullptr, nullptr, nullptr};
  bool complete = false;
};

}  // namespace

InternalOperator::InternalOperator(SystemDictionary* d, const char* name)
    : BasicAdobeObject(name, OperatorType, AccessExecuteOnly),
      dictionary(d),
      interpreter(d ? d->Interpreter() : nullptr) {}

InternalOperator::~InternalOperator() {}

namespace {

// The operators' shared reach into their interpreter.
class Operator : public InternalOperator {
 public:
  using InternalOperator::InternalOperator;

 protected:
  BasicStack& Stack() { return *interpreter->operandStack; }
  int Push(BasicAdobeObject* object) { return object && Stack().Push(object) ? 1 : 0; }
  // Pushes an object that may be an empty entry (a missing dictionary entry, no current
  // dictionary).
  int PushEntry(BasicAdobeObject* object) { return Stack().Push(object) ? 1 : 0; }
  // The file operators work only on the file being read: a file object kept from an earlier
  // font is never touched again.
  bool IsFontFile(BasicAdobeObject* object) {
    return object && object == static_cast<BasicAdobeObject*>(interpreter->fontFile) &&
           object->getType() == FileType;
  }
  File* FontFile() { return interpreter->fontFile; }
  // readonly, noaccess and executeonly: the operand goes back with its new access type.
  int SetAccess(int32_t access) {
    Operands op(Stack(), 1);
    if (!op) return 0;
    op[0]->setAccessType(access);
    return Push(op[0]);
  }
};

#define ZELKO_OPERATOR(Class, registered)                                      \
  class Class final : public Operator {                                        \
   public:                                                                     \
    explicit Class(SystemDictionary* d) : Operator(d, registered) {}           \
    ~Class() override {}                                                       \
    int Execute(FontInterpreter*) override;                                    \
  };

ZELKO_OPERATOR(PopOP, "pop")
ZELKO_OPERATOR(DupOP, "dup")
ZELKO_OPERATOR(ExchOP, "exch")
ZELKO_OPERATOR(IndexOP, "index")
ZELKO_OPERATOR(MarkOP, "mark")
ZELKO_OPERATOR(ClearToMarkOP, "cleartomark")
ZELKO_OPERATOR(DictOP, "dict")
ZELKO_OPERATOR(BeginOP, "begin")
ZELKO_OPERATOR(EndOP, "end")
ZELKO_OPERATOR(DefOP, "def")
ZELKO_OPERATOR(KnownOP, "known")
ZELKO_OPERATOR(CurrentDictOP, "currentdict")
ZELKO_OPERATOR(SystemDictOP, "systemdict")
ZELKO_OPERATOR(UserDictOP, "userdict")
ZELKO_OPERATOR(PutOP, "put")
ZELKO_OPERATOR(GetOP, "get")
ZELKO_OPERATOR(AStartOP, "[")
ZELKO_OPERATOR(AStopOP, "]")
ZELKO_OPERATOR(ArrayOP, "array")
ZELKO_OPERATOR(AstoreOP, "astore")
ZELKO_OPERATOR(AloadOP, "aload")
ZELKO_OPERATOR(StringOP, "string")
ZELKO_OPERATOR(EexecOP, "eexec")
ZELKO_OPERATOR(IfOP, "if")
ZELKO_OPERATOR(IfElseOP, "ifelse")
ZELKO_OPERATOR(ForOP, "for")
ZELKO_OPERATOR(EqOP, "eq")
ZELKO_OPERATOR(TrueOP, "true")
ZELKO_OPERATOR(FalseOP, "false")
ZELKO_OPERATOR(NotOP, "not")
ZELKO_OPERATOR(AndOP, "and")
ZELKO_OPERATOR(ReadOnlyOP, "readonly")
ZELKO_OPERATOR(NoAccessOP, "noaccess")
ZELKO_OPERATOR(ExecuteOnlyOP, "executeonly")
ZELKO_OPERATOR(CurrentFileOP, "currentfile")
ZELKO_OPERATOR(CloseFileOP, "closefile")
ZELKO_OPERATOR(ReadStringOP, "readstring")
ZELKO_OPERATOR(StandardEncodingOP, "StandardEncoding")
ZELKO_OPERATOR(ISOLatin1EncodingOP, "ISOLatin1Encoding")
ZELKO_OPERATOR(SymbolEncodingOP, "SymbolEncoding")
ZELKO_OPERATOR(DefineFontOP, "definefont")
ZELKO_OPERATOR(FindFontOP, "findfont")
ZELKO_OPERATOR(FontDirectoryOP, "FontDirectory")
ZELKO_OPERATOR(SaveOP, "save")
ZELKO_OPERATOR(RestoreOP, "restore")
ZELKO_OPERATOR(BindOP, "bind")
ZELKO_OPERATOR(VersionOP, "version")

#undef ZELKO_OPERATOR

// ---- stack and mark operators

int PopOP::Execute(FontInterpreter*) { return Operands(Stack(), 1) ? 1 : 0; }

int DupOP::Execute(FontInterpreter*) { return Stack().Dup() ? 1 : 0; }

int ExchOP::Execute(FontInterpreter*) { return Stack().Exch() ? 1 : 0; }

int IndexOP::Execute(FontInterpreter*) {
  // A count that is no Int fails; an Int out of range is reported by the stack and the
  // operator goes on.
  if (!Is(Stack().TopElement(), IntType)) {
    Operands(Stack(), 1);
    return 0;
  }
  Stack().Index();
  return 1;
}

int MarkOP::Execute(FontInterpreter*) { return Push(new Mark("Mark")); }

int ClearToMarkOP::Execute(FontInterpreter*) {
  while (Stack().Count() > 0) {
    if (Is(Stack().Pop(), MarkType)) return 1;
  }
  return 0;
}

int AStartOP::Execute(FontInterpreter*) { return Push(new Mark("Mark")); }

int AStopOP::Execute(FontInterpreter*) {
  BasicStack& stack = Stack();
  int32_t mark = stack.Count() - 1;
  while (mark >= 0 && !Is(stack[mark], MarkType)) --mark;
  Array* array = new Array(0);
  if (!array) return 0;
  for (int32_t i = mark + 1; i < stack.Count(); ++i) array->Put(stack[i]);
  int32_t taken = stack.Count() - (mark + 1);
  for (int32_t i = 0; i < taken; ++i) stack.Pop();
  // Without a mark everything went into the array and this pop finds nothing.
  if (stack.Count() == 0) return 0;
  stack.Pop();
  return Push(array);
}

// ---- dictionaries

int DictOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !IsSize(op[0])) return 0;
  return Push(new Dictionary(op[0]->getIValue()));
}

int BeginOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !Is(op[0], DictionaryType)) return 0;
  Dictionary* dict = static_cast<Dictionary*>(op[0]);
  if (!interpreter->dictStack->Push(dict)) return 0;
  interpreter->currentDict = dict;
  return 1;
}

int EndOP::Execute(FontInterpreter*) {
  BasicStack& dicts = *interpreter->dictStack;
  if (dicts.Count() == 0) return 0;
  dicts.Pop();
  BasicAdobeObject* top = dicts.TopElement();
  interpreter->currentDict = Is(top, DictionaryType) ? static_cast<Dictionary*>(top) : nullptr;
  return dicts.Count() > 0 ? 1 : 0;
}

int DefOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op || !Is(op[0], NameType)) return 0;
  // Before the first begin the definition goes where a lookup looks first: the top of the
  // dictionary stack.
  Dictionary* target = interpreter->currentDict;
  if (!target) {
    BasicAdobeObject* top = interpreter->dictStack->TopElement();
    if (!Is(top, DictionaryType)) return 0;
    target = static_cast<Dictionary*>(top);
  }
  target->Put(op[0], op[1]);
  return 1;
}

int KnownOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op || !Is(op[0], DictionaryType) || !Is(op[1], NameType)) return 0;
  bool known = static_cast<Dictionary*>(op[0])->findElement(NameText(op[1])) != nullptr;
  return Push(new Bool(known ? 1 : 0));
}

int CurrentDictOP::Execute(FontInterpreter*) { return PushEntry(interpreter->currentDict); }

int SystemDictOP::Execute(FontInterpreter*) { return Push(interpreter->systemDict); }

int UserDictOP::Execute(FontInterpreter*) { return Push(interpreter->userDict); }

int PutOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 3);
  if (!op) return 0;
  BasicAdobeObject* container = op[0];
  switch (container->getType()) {
    case DictionaryType:
      if (!Is(op[1], NameType)) return 0;
      static_cast<Dictionary*>(container)->Put(op[1], op[2]);
      return 1;
    case ArrayType:
      // An index beyond the array's room stores nothing.
      if (!Is(op[1], IntType)) return 0;
      static_cast<Array*>(container)->Put(op[1], op[2]);
      return 1;
    case StringType:
    case ProcedureType:
      return 1;
    default:
      return 0;
  }
}

int GetOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op) return 0;
  BasicAdobeObject* container = op[0];
  switch (container->getType()) {
    case DictionaryType:
      if (!Is(op[1], NameType)) return 0;
      return PushEntry(static_cast<Dictionary*>(container)->Get(op[1]));
    case ArrayType:
      if (!Is(op[1], IntType)) return 0;
      return PushEntry(static_cast<Array*>(container)->Get(op[1]));
    case StringType:
      if (!Is(op[1], IntType)) return 0;
      return PushEntry(static_cast<AString*>(container)->Get(op[1]));
    default:
      return 0;
  }
}

// ---- arrays and strings

int ArrayOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !IsSize(op[0])) return 0;
  return Push(new Array(op[0]->getIValue()));
}

int AstoreOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !Is(op[0], ArrayType)) return 0;
  Array* array = static_cast<Array*>(op[0]);
  // As many operands as the array holds elements, the topmost into the last element.
  for (int32_t i = array->Count() - 1; i >= 0; --i) {
    if (Stack().Count() == 0) return 0;
    array->Replace(i, Stack().Pop());
  }
  return Push(array);
}

int AloadOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !(Is(op[0], ArrayType) || Is(op[0], ProcedureType))) return 0;
  BasicStack* elements = op[0]->getType() == ArrayType
                             ? static_cast<BasicStack*>(static_cast<Array*>(op[0]))
                             : static_cast<BasicStack*>(static_cast<Procedure*>(op[0]));
  for (int32_t i = 0; i < elements->Count(); ++i) {
    if (!PushEntry((*elements)[i])) return 0;
  }
  return Push(op[0]);
}

int StringOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !IsSize(op[0])) return 0;
  return Push(new AString(op[0]->getIValue()));
}

int VersionOP::Execute(FontInterpreter*) {
  AString* version = new AString(3);
  if (!version) return 0;
  version->Put("1.0");
  return Push(version);
}

// ---- control

int IfOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op || !Is(op[0], BoolType) || !Is(op[1], ProcedureType)) return 0;
  return BoolValue(op[0]) ? op[1]->Execute(interpreter) : 1;
}

int IfElseOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 3);
  if (!op || !Is(op[0], BoolType) || !Is(op[1], ProcedureType) || !Is(op[2], ProcedureType))
    return 0;
  return (BoolValue(op[0]) ? op[1] : op[2])->Execute(interpreter);
}

int ForOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 4);
  if (!op || !Is(op[0], IntType) || !Is(op[1], IntType) || !Is(op[2], IntType) ||
      !Is(op[3], ProcedureType))
    return 0;
  const int64_t increment = op[1]->getIValue();
  const int64_t limit = op[2]->getIValue();
  if (increment == 0) return 0;
  // Upwards while the control value is not above the limit, downwards while it is not below;
  // the control value is kept wide so that the last step cannot overflow.
  for (int64_t control = op[0]->getIValue();
       increment > 0 ? control <= limit : control >= limit; control += increment) {
    if (!Push(new Int(static_cast<int32_t>(control)))) return 0;
    if (!op[3]->Execute(interpreter)) return 0;
  }
  return 1;
}

// ---- booleans

int EqOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op) return 0;
  return Push(new Bool((*op[1] == *op[0]) ? 1 : 0));
}

int TrueOP::Execute(FontInterpreter*) { return Push(new Bool(1)); }

int FalseOP::Execute(FontInterpreter*) { return Push(new Bool(0)); }

int NotOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !Is(op[0], BoolType)) return 0;
  return Push(new Bool(BoolValue(op[0]) ? 0 : 1));
}

int AndOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op || !Is(op[0], BoolType) || !Is(op[1], BoolType)) return 0;
  return Push(new Bool(BoolValue(op[0]) && BoolValue(op[1]) ? 1 : 0));
}

// ---- access

int ReadOnlyOP::Execute(FontInterpreter*) { return SetAccess(AccessReadOnly); }

int NoAccessOP::Execute(FontInterpreter*) { return SetAccess(AccessNone); }

int ExecuteOnlyOP::Execute(FontInterpreter*) { return SetAccess(AccessExecuteOnly); }

// ---- the font file

int CurrentFileOP::Execute(FontInterpreter*) { return PushEntry(FontFile()); }

int EexecOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !IsFontFile(op[0])) return 0;
  FontFile()->SetFilter(1);
  return 1;
}

int CloseFileOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !IsFontFile(op[0])) return 0;
  FontFile()->SetFilter(0);
  return 1;
}

int ReadStringOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op || !IsFontFile(op[0]) || !Is(op[1], StringType)) return 0;
  AString* string = static_cast<AString*>(op[1]);
  // At the end of the file the bytes read as 0, and the result is still true.
  const int32_t size = string->Capacity();
  for (int32_t i = 0; i < size; ++i) string->Put(static_cast<char>(FontFile()->ReadByte()));
  if (!Push(string)) return 0;
  return Push(new Bool(1));
}

// ---- encodings and fonts

int StandardEncodingOP::Execute(FontInterpreter*) { return Push(dictionary->StandardEncoding()); }

int ISOLatin1EncodingOP::Execute(FontInterpreter*) {
  return Push(dictionary->ISOLatin1Encoding());
}

int SymbolEncodingOP::Execute(FontInterpreter*) { return Push(dictionary->SymbolEncoding()); }

int DefineFontOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 2);
  if (!op || !Is(op[0], NameType) || !Is(op[1], DictionaryType)) return 0;
  Dictionary* font = static_cast<Dictionary*>(op[1]);
  if (!Push(font)) return 0;
  if (font->findElement("FontInfo") && font->findElement("FontMatrix") &&
      font->findElement("FontBBox")) {
    // The font dictionary takes the name it is defined under: the font's handle reports it.
    font->setName(NameText(op[0]));
    interpreter->fontDirectory->Put(op[0], font);
    interpreter->fontDict = font;
  } else {
    interpreter->fontDict = nullptr;
  }
  return 1;
}

int FindFontOP::Execute(FontInterpreter*) {
  Operands op(Stack(), 1);
  if (!op || !Is(op[0], NameType)) return 0;
  return PushEntry(interpreter->fontDirectory->findElement(NameText(op[0])));
}

int FontDirectoryOP::Execute(FontInterpreter*) { return Push(interpreter->fontDirectory); }

int SaveOP::Execute(FontInterpreter*) { return 1; }

int RestoreOP::Execute(FontInterpreter*) { return 1; }

int BindOP::Execute(FontInterpreter*) { return 1; }

template <class Op>
void Enter(SystemDictionary* dictionary) {
  if (Op* op = new Op(dictionary)) dictionary->Put(op);
}

}  // namespace

SystemDictionary::SystemDictionary(FontInterpreter* interpreter)
    : Dictionary(OperatorCount),
      owner(interpreter),
      standardEncoding(nullptr),
      isoLatin1Encoding(nullptr),
      symbolEncoding(nullptr) {
  setName("systemdict");
  standardEncoding = BuildEncodingArray("StandardEncoding");
  isoLatin1Encoding = BuildEncodingArray("ISOLatin1Encoding");
  symbolEncoding = BuildEncodingArray("SymbolEncoding");
  Enter<PopOP>(this);
  Enter<DupOP>(this);
  Enter<ExchOP>(this);
  Enter<IndexOP>(this);
  Enter<MarkOP>(this);
  Enter<ClearToMarkOP>(this);
  Enter<DictOP>(this);
  Enter<BeginOP>(this);
  Enter<EndOP>(this);
  Enter<DefOP>(this);
  Enter<KnownOP>(this);
  Enter<CurrentDictOP>(this);
  Enter<SystemDictOP>(this);
  Enter<UserDictOP>(this);
  Enter<PutOP>(this);
  Enter<GetOP>(this);
  Enter<AStartOP>(this);
  Enter<AStopOP>(this);
  Enter<ArrayOP>(this);
  Enter<AstoreOP>(this);
  Enter<AloadOP>(this);
  Enter<StringOP>(this);
  Enter<EexecOP>(this);
  Enter<IfOP>(this);
  Enter<IfElseOP>(this);
  Enter<ForOP>(this);
  Enter<EqOP>(this);
  Enter<TrueOP>(this);
  Enter<FalseOP>(this);
  Enter<NotOP>(this);
  Enter<AndOP>(this);
  Enter<ReadOnlyOP>(this);
  Enter<NoAccessOP>(this);
  Enter<ExecuteOnlyOP>(this);
  Enter<CurrentFileOP>(this);
  Enter<CloseFileOP>(this);
  Enter<ReadStringOP>(this);
  Enter<StandardEncodingOP>(this);
  Enter<ISOLatin1EncodingOP>(this);
  Enter<SymbolEncodingOP>(this);
  Enter<DefineFontOP>(this);
  Enter<FindFontOP>(this);
  Enter<FontDirectoryOP>(this);
  Enter<SaveOP>(this);
  Enter<RestoreOP>(this);
  Enter<BindOP>(this);
  Enter<VersionOP>(this);
}

SystemDictionary::~SystemDictionary() {}

bool SystemDictionary::Complete() const {
  return Count() == OperatorCount && standardEncoding && isoLatin1Encoding && symbolEncoding;
}

UserDictionary::UserDictionary(FontInterpreter*) : Dictionary(0) {
  setName("userdict");
}

UserDictionary::~UserDictionary() {}

FontDirectory::FontDirectory(FontInterpreter*) : Dictionary(0) {
  setName("FontDirectory");
}

FontDirectory::~FontDirectory() {}
