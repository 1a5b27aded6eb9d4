// The status file: a record that decodes is encoded to the same values again.
#include <cstring>

#include "shell/status.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StatusValues values{};
  const char* why = nullptr;
  if (!StatusDecode(data, size, &values, &why)) return 0;
  std::vector<uint8_t> again = StatusEncode(values);
  StatusValues second{};
  if (!StatusDecode(again.data(), again.size(), &second, &why))
    FuzzFail("an encoded status record does not decode");
  if (memcmp(&values, &second, sizeof values) != 0) FuzzFail("status values differ after a round trip");
  return 0;
}
