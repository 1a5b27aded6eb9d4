// Display objects: between makeobj and closeobj the drawing calls are recorded (each call
// checks the record hook) instead of drawn; callobj replays them. A callobj made while an
// object is open is recorded as a call, so that it draws the called object as it is then.
#include <map>
#include <vector>

#include "platform/irisgl/internal.h"

namespace {

using Recording = std::vector<std::function<void()>>;

std::map<Object, Recording> Objects;
Object Open = -1;
int CallDepth = 0;
constexpr int MaxCallDepth = 64;  // an object that calls itself stops here

void closeRecording() {
  Open = -1;
  irisgl::detail::recordHook = nullptr;
}

}  // namespace

Object genobj() {
  Object n = 1;
  while (Objects.count(n) || n == Open) ++n;
  return n;
}

Boolean isobj(Object obj) { return Objects.count(obj) ? TRUE : FALSE; }

void makeobj(Object obj) {
  if (Open != -1) closeRecording();
  Objects[obj].clear();
  Open = obj;
  irisgl::detail::recordHook = [](std::function<void()> call) {
    auto it = Objects.find(Open);
    if (it == Objects.end()) return false;
    it->second.push_back(std::move(call));
    return true;
  };
}

Object getopenobj() { return Open; }

void closeobj() {
  if (Open != -1) closeRecording();
}

void callobj(Object obj) {
  using irisgl::detail::recordHook;
  if (recordHook && recordHook([obj] { callobj(obj); })) return;
  auto it = Objects.find(obj);
  if (it == Objects.end() || CallDepth >= MaxCallDepth) return;
  ++CallDepth;
  // The object may be changed by what it draws (a nested makeobj); replay a copy.
  Recording calls = it->second;
  for (auto& call : calls) call();
  --CallDepth;
}

void delobj(Object obj) {
  if (obj == Open) closeRecording();
  Objects.erase(obj);
}
