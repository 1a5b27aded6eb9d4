// Record streams of persistent objects, every registered class. Objects that read back are
// written, and that stream read and written again gives the same bytes.
#include <sstream>
#include <vector>

#include "model/po_base.h"
#include "model/po_stream.h"
#include "tests/fuzz/fuzz.h"

namespace {

constexpr int MostObjects = 64;

// Reads the objects of a stream; `corrupt` tells whether the stream was bad.
std::vector<PoBase*> readAll(const std::string& bytes, bool* corrupt) {
  std::vector<PoBase*> objects;
  std::istringstream is(bytes);
  {
    PoInput in(is);
    while (!in.eof() && !in.corrupt() && int(objects.size()) < MostObjects) {
      PoBase* got = in.get();
      if (!got) break;
      got->ref();
      objects.push_back(got);
    }
    *corrupt = in.corrupt();
  }
  return objects;
}

std::string writeAll(const std::vector<PoBase*>& objects) {
  PoDeviceMemory device(64, 256);
  {
    PoOutput out(device);
    for (PoBase* obj : objects) out.put(obj);
  }
  if (!device.hasBuffer()) FuzzFail("a memory stream lost its buffer");
  return std::string(reinterpret_cast<const char*>(device.data()), device.size());
}

void dropAll(std::vector<PoBase*>& objects) {
  for (PoBase* obj : objects) obj->unref();
  objects.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool corrupt = false;
  std::vector<PoBase*> objects = readAll(std::string(reinterpret_cast<const char*>(data), size), &corrupt);
  if (corrupt || objects.empty()) {
    dropAll(objects);
    return 0;
  }
  std::string first = writeAll(objects);
  dropAll(objects);
  objects = readAll(first, &corrupt);
  if (corrupt) FuzzFail("a stream the writer made does not read back");
  std::string second = writeAll(objects);
  dropAll(objects);
  if (first != second) FuzzFail("a stream read back and written again differs");
  return 0;
}
