// The evaluator: expressions of configuration and menu lines, parameter lists and
// assignments. A bad expression is an error report, which unwinds.
#include <cstring>

#include "base/error.h"
#include "base/eval.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = FuzzText(data, size);
  const char* parts[] = {"math", "string", "parameters", "assign"};
  for (const char* part : parts) {
    try {
      if (!strcmp(part, "math")) EvalMath(text.c_str());
      else if (!strcmp(part, "string")) EvalString(text.c_str());
      else if (!strcmp(part, "parameters")) EvalParameters(text.c_str(), 8);
      else EvalAssign(text.c_str());
    } catch (const ErrorUnwind&) {
    }
  }
  EvalReset();
  return 0;
}
