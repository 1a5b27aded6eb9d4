// The font library over folders of a test's own: the system's outline and metrics folders and
// the library, each empty at the start of a test, with the resource texts read and the working
// directory, buffers, loaded font and encoding of the library put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/error.h"
#include "base/message.h"
#include "base/home.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/font.h"
#include "text/text.h"

// The document engine's slots hold the library's kit for a scope and are empty afterwards.
struct FontKitScope {
  FontKitScope() { FontKitInstall(); }
  ~FontKitScope() {
    TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    TxFontKitSetUnderEnding(nullptr);
    TxFontKitSetName(nullptr);
    setUnderOutEnding(2);
  }
};

class FontFolders : public ::testing::Test {
 protected:
  std::string outline, afm, library;

  void SetUp() override {
    static const bool texts = [] {
      ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
      MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
      RealUserID = int32_t(getuid());
      RealGroupID = int32_t(getgid());
      return true;
    }();
    (void)texts;
    cwd_ = std::filesystem::current_path();
    const std::string root = std::string(ZELKO_TEST_TMP) + "/fontfolders";
    std::filesystem::remove_all(root);
    outline = root + "/outline", afm = root + "/afm", library = root + "/library";
    for (const std::string& d : {outline, afm, library}) std::filesystem::create_directories(d);
    std::strcpy(DPSOutlineDirectory, outline.c_str());
    std::strcpy(DPSAFMDirectory, afm.c_str());
    std::strcpy(FontDirectory, library.c_str());
    std::strcpy(FontDefaultNameGeneral, "Times-Roman");
    encoding_ = GFontGetCurrentCharEncoding();
  }

  void TearDown() override {
    GFontFree(fontLastRead);
    fontLastRead = nullptr;
    std::free(fontLastNameRead);
    fontLastNameRead = nullptr;
    GFontSetCur(nullptr);
    GFontSetCurrentCharEncoding(encoding_);
    std::strcpy(DPSOutlineDirectory, "/usr/lib/DPS/outline/base");
    std::strcpy(DPSAFMDirectory, "/usr/lib/DPS/AFM");
    std::strcpy(FontDirectory, "");
    std::strcpy(FontDefaultNameGeneral, "Helvetica");
    std::strcpy(FontMapping, "Standard");
    FontInstallFlag = 0;
    std::filesystem::current_path(cwd_);
  }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  // The URW font as "Times-Roman" in the system's folders: false when the fonts are missing.
  bool addTimesRoman() {
    const LibraryFont files = InstallLibraryFont("NimbusRoman-Regular", "Times-Roman");
    if (files.font.empty()) return false;
    std::filesystem::copy_file(files.font, outline + "/Times-Roman");
    std::filesystem::copy_file(files.metrics, afm + "/Times-Roman");
    return true;
  }

  // The URW font kept loaded for a suite, so that the library's loads of "Times-Roman" find it
  // in the store instead of reading it again; the store is empty again after the suite.
  static void holdTimesRoman() {
    const LibraryFont files = InstallLibraryFont("NimbusRoman-Regular", "Times-Roman");
    if (!files.font.empty()) held_ = GFontFind(files.font.c_str(), files.metrics.c_str());
  }
  static void releaseTimesRoman() {
    GFontFree(held_);
    held_ = nullptr;
  }

  // What a name in the library is: "link to <target>", "file" or "none".
  std::string entry(const std::string& name) const {
    const std::string path = library + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "none";
    if (!S_ISLNK(st.st_mode)) return "file";
    return "link to " + std::filesystem::read_symlink(path).string();
  }

 private:
  static inline GFont* held_ = nullptr;
  std::filesystem::path cwd_;
  EncodingVector encoding_ = EncodingStandard;
};
