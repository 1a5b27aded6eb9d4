// A directory as the file library lists it. The input's first line is the extension asked
// for (at most 20 characters), its second the filter typed, each further line the name of an
// entry made in the directory (one ending in "/" a directory; names a directory cannot hold
// are left out). Checked: the directories come first, "../" among them, then the files, each
// part sorted; the files are those whose names run on past the extension and end with it and
// whose names less the extension hold the filter; the count returned is the count of files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "shell/library.h"
#include "tests/fuzz/fuzz.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = FuzzFile(nullptr, 0, "listed");
  // The scan leaves the process in the listed directory; the driver's paths may be relative.
  static const std::string start = fs::current_path().string();
  struct Back {
    ~Back() {
      if (chdir(start.c_str()) != 0) FuzzFail("cannot go back to the starting directory");
    }
  } back;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (mkdir(dir.c_str(), 0755) != 0) FuzzFail("cannot make the listed directory");

  const std::vector<std::string> input = lines(std::string(reinterpret_cast<const char*>(data), size));
  std::string extension = input[0].substr(0, 20);
  extension = extension.substr(0, strlen(extension.c_str()));
  const std::string filter = input.size() > 1 ? input[1].c_str() : "";
  std::set<std::string> dirs = {"../"}, files;
  for (size_t i = 2; i < input.size() && i < 2 + 200; i++) {
    std::string name = input[i].c_str();
    const bool isDir = !name.empty() && name.back() == '/';
    if (isDir) name.pop_back();
    if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
        name.find('/') != std::string::npos || dirs.count(name + "/") || files.count(name))
      continue;
    const std::string path = dir + "/" + name;
    if (isDir) {
      if (mkdir(path.c_str(), 0755) != 0) continue;
      dirs.insert(name + "/");
    } else {
      std::ofstream(path) << "x";
      files.insert(name);
    }
  }

  LibraryFilterActive = filter.empty() ? 0 : 1;
  int16_t counted = 0;
  try {
    counted = LibraryScanFiles(dir.c_str(), extension.c_str(), filter.c_str());
  } catch (const ErrorUnwind&) {
    FuzzFail("a directory that can be read cannot be listed");
  }
  const std::string dot = extension.empty() ? "" : "." + extension;
  std::set<std::string> wantFiles;
  for (const std::string& f : files)
    if (f.size() > dot.size() && endsWith(f, dot) &&
        f.substr(0, f.size() - dot.size()).find(filter) != std::string::npos)
      wantFiles.insert(f);

  if (LibraryTotalFiles < 0 || LibraryTotalFiles > LibraryFilesMax ||
      LibraryTotalDirectories < 0 || LibraryTotalDirectories > LibraryTotalFiles)
    FuzzFail("the listing's counts are out of range");
  if (counted != LibraryTotalFiles - LibraryTotalDirectories)
    FuzzFail("the count returned is not the count of files listed");
  std::vector<std::string> gotDirs, gotFiles;
  for (int i = 0; i < LibraryTotalFiles; i++) {
    const LibraryEntry& e = FileNames[i];
    if (bool(e.Directory) != (i < LibraryTotalDirectories)) FuzzFail("a directory is listed among the files");
    (e.Directory ? gotDirs : gotFiles).push_back(e.Name);
  }
  if (!std::is_sorted(gotDirs.begin(), gotDirs.end()) || !std::is_sorted(gotFiles.begin(), gotFiles.end()))
    FuzzFail("the listing is not sorted");
  if (std::set<std::string>(gotDirs.begin(), gotDirs.end()) != dirs)
    FuzzFail("the directories listed are not those of the directory");
  if (std::set<std::string>(gotFiles.begin(), gotFiles.end()) != wantFiles)
    FuzzFail("the files listed are not those of the extension and filter");
  return 0;
}
