// The test plug-ins as the host tests use them: where the build put each one, a copy of one
// in a test's plug-in directory, and the error a step raises.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "pluginhost/pluginhost.h"

inline std::string BuiltPlugin(const std::string& name) {
  return std::string(ZELKO_BINARY_DIR) + "/tests/pluginhost/plugins/" + name + ".so";
}

// The plug-in `name` copied into `dir` as `as`.so (its own name when empty), mode 0755; its path.
inline std::string InstallPlugin(const std::string& dir, const std::string& name, const std::string& as = "") {
  namespace fs = std::filesystem;
  const std::string path = dir + "/" + (as.empty() ? name : as) + ".so";
  fs::copy_file(BuiltPlugin(name), path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms(0755));
  return path;
}

// A fresh plug-in directory below the test's scratch folder, owner-only writable as the
// loader wants it, made the host's directory (extension "so") and started from it; its path.
inline std::string StartPluginDirectory(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms(0755));
  std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s", dir.c_str());
  std::snprintf(BrivoExtension, sizeof BrivoExtension, "so");
  BrivoInit();
  return dir;
}

// The number of the error `step` raises (0 when none), its text in `text`.
template <class F>
int32_t RaisedError(F step, std::string* text = nullptr) {
  try {
    step();
  } catch (const ErrorUnwind& e) {
    if (text) *text = ERROR_Buffer;
    return e.number;
  }
  return 0;
}
