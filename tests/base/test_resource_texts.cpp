// The shipped message and error texts against the code that shows them: every number the
// code passes as a literal has a text, and texts shown with values take the values given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts of a resource file by number: "NAME = number /* 0: text */" lines.
std::map<int, std::string> resourceTexts(const char* file) {
  std::map<int, std::string> texts;
  std::istringstream text(readText(fs::path(ZELKO_SOURCE_DIR) / "home/bin/res" / file));
  static const std::regex line(R"(^\s*[A-Z0-9_]+\s*=\s*(\d+)\s*/\*\s*\d+:\s*(.*?)\s*\*/)");
  std::smatch m;
  for (std::string l; std::getline(text, l);)
    if (std::regex_search(l, m, line)) texts[std::stoi(m[1])] = m[2];
  return texts;
}

// The conversions of a printf text, one letter each ("%%" is none).
std::string conversions(const std::string& text) {
  std::string letters;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    while (j < text.size() && std::strchr("-+ #0123456789.*lhz", text[j])) ++j;
    if (j < text.size() && text[j] != '%') letters += text[j];
    i = j;
  }
  return letters;
}

// Texts shown with values where the number is worked out at run time, which no scan of the
// calls can check: the values each is given.
TEST(ResourceTexts, TextsShownWithValuesTakeTheValuesGiven) {
  const auto messages = resourceTexts("message.res"), errors = resourceTexts("error.res");
  struct Case {
    bool message;
    int number;
    const char* values;
    const char* shownBy;
  } cases[] = {
      {true, 52, "dddd", "a deck capture through a frame transfer"},
      {true, 53, "dddd", "a deck output through a frame transfer"},
      {false, 193, "s", "a deck driver's timecode type refused, with the type's name"},
      {false, 452, "", "the Action stabilizer row"},
      {false, 453, "", "the Action stabilizer row"},
      {false, 454, "", "the Action stabilizer row"},
      {false, 458, "", "the Action back correction"},
      {false, 460, "s", "an Action geometry import, with the path"},
      {true, 4, "s", "the -v start, with the volume's path"},
      {true, 5, "s", "the -i start, with the partition's name"},
      {true, 6, "s", "the partition's initialisation, with its name"},
      {true, 13, "s", "the start on a moved home, with the clip directory's path"},
      {true, 143, "s", "paint's correction save, with the setup's name"},
      {true, 363, "s", "a channel file load (paint, brush curves, 3D DVE), with the path"},
      {true, 364, "s", "a channel file save (paint, brush curves, 3D DVE), with the path"},
      {true, 383, "s", "the transfer page's Exit, with the device's name"},
      {true, 395, "s", "the transfer page's Exit, with the device's name"},
      {true, 885, "s", "the transfer page's Exit, with the device's name"},
      {true, 576, "s", "an image library warning, with its whole text"},
  };
  for (const Case& c : cases) {
    const auto& texts = c.message ? messages : errors;
    const auto t = texts.find(c.number);
    ASSERT_NE(t, texts.end()) << (c.message ? "message " : "error ") << c.number << ": " << c.shownBy;
    EXPECT_EQ(conversions(t->second), c.values) << c.number << " \"" << t->second << "\"";
  }
}

// A number raised for several causes reads right for each: it carries no module's prefix but
// one all its callers share, and the words all its causes share.
TEST(ResourceTexts, ANumberRaisedForSeveralCausesReadsRightForEach) {
  const auto errors = resourceTexts("error.res");
  struct Case {
    int number;
    const char* prefix;
    std::vector<const char*> words;
    const char* causes;
  } cases[] = {
      {8, "", {}, "no frame to make a proxy of, a deck range mode refused, a pixel size change refused"},
      {456, "ACTION", {"surface", "layer"}, "no node with layers, no surface to reset, no surface layer to track"},
      {472, "MEMORY", {"trackers"}, "no memory for the trackers of Action or of the layer composite"},
  };
  for (const Case& c : cases) {
    const auto t = errors.find(c.number);
    ASSERT_NE(t, errors.end()) << c.number;
    const std::string& text = t->second;
    const size_t colon = text.find(" : ");
    std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon);
    const auto upper = [](char ch) { return std::isupper(static_cast<unsigned char>(ch)) != 0; };
    if (!std::all_of(prefix.begin(), prefix.end(), upper)) prefix.clear();
    EXPECT_EQ(prefix, c.prefix) << c.number << " \"" << text << "\" is raised for " << c.causes;
    for (const char* w : c.words)
      EXPECT_NE(text.find(w), std::string::npos) << c.number << " \"" << text << "\" is raised for " << c.causes;
  }
}

// The image library's failures each raise their own error (2, 3, 9 to 13 of the library's codes):
// its text names that failure, the file name last.
TEST(ResourceTexts, TheImageLibrarysFailuresNameTheirCause) {
  const auto errors = resourceTexts("error.res");
  const struct {
    int number;
    const char* word;
    const char* cause;
  } cases[] = {{553, "lies in the frame", "an empty source rectangle"}, {558, "format", "an unknown file format"},
               {546, "memory", "no memory"},         {554, "open", "a file that cannot be opened"},
               {555, "Closing", "a close that failed"}, {556, "reading", "a read error"},
               {557, "writing", "a write error"}};
  for (const auto& c : cases) {
    const auto t = errors.find(c.number);
    ASSERT_NE(t, errors.end()) << c.number;
    EXPECT_NE(t->second.find(c.word), std::string::npos) << c.number << " \"" << t->second << "\" is raised for " << c.cause;
    EXPECT_EQ(t->second.substr(t->second.size() - 2), "%s") << c.number << " \"" << t->second << "\"";
  }
}

// A question waits for Y/N or a second pick, and the box cuts a text from its right end: a
// question whose value may be long (a path, a device, a message) asks before the value, so
// that a long value cannot push the question out of sight. The values kept short are listed.
TEST(ResourceTexts, QuestionsAskBeforeALongValue) {
  const auto messages = resourceTexts("message.res");
  // Questions whose one value is a few characters at most: the text fits the box with it.
  const std::map<int, const char*> shortValues = {
      {621, "a library entry's name"}, {622, "a library entry's name"},
      {663, "the batch action's verb"}, {785, "the module's name"},
      {860, "a partition's name"},      {861, "a partition's name"},
      {862, "a partition's name"}};
  int questions = 0;
  for (const auto& [number, text] : messages) {
    const bool yesNo = text.find("(Y/N)") != std::string::npos;
    const size_t asked = yesNo ? text.find("(Y/N)") : text.find('?');
    const size_t value = text.find("%s");
    if (asked == std::string::npos || value == std::string::npos) continue;
    ++questions;
    if (!yesNo && shortValues.count(number)) continue;
    EXPECT_LT(asked, value) << "message " << number << " \"" << text << "\" asks after its value";
  }
  EXPECT_GE(questions, 15) << "the scan found too few questions";
}

// Every literal number the program's sources pass to MessageDisplay, MessageBackground, Error
// or ErrorFatal has a text of its own (0 stands for a text given with the call).
TEST(ResourceTexts, EveryLiteralNumberTheCodeShowsHasItsText) {
  const auto messages = resourceTexts("message.res"), errors = resourceTexts("error.res");
  ASSERT_GT(messages.size(), 100u);
  ASSERT_GT(errors.size(), 100u);
  struct Callee {
    std::string name;
    bool message;
    bool menuFirst;  // the number is the second argument
  };
  const Callee callees[] = {
      {"MessageDisplay(", true, false}, {"MessageBackground(", true, true}, {"Error(", false, false},
      {"ErrorFatal(", false, false}};
  const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  size_t calls = 0;
  for (const auto& top : fs::directory_iterator(ZELKO_SOURCE_DIR)) {
    const std::string folder = top.path().filename().string();
    if (!top.is_directory() || folder[0] == '.' || folder == "tests" || folder == "bench" ||
        folder.rfind("build", 0) == 0 || folder == "home")
      continue;
    for (const auto& e : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string text = readText(e.path());
      for (const Callee& c : callees) {
        for (size_t at = text.find(c.name); at != std::string::npos; at = text.find(c.name, at + 1)) {
          if (at > 0 && identifier(text[at - 1])) continue;
          size_t from = at + c.name.size();
          if (c.menuFirst) {
            const size_t comma = text.find_first_of(",)", from);
            if (comma == std::string::npos || text[comma] != ',') continue;
            from = comma + 1;
          }
          while (from < text.size() && text[from] == ' ') ++from;
          size_t end = from;
          while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
          if (end == from || (text[end] != ',' && text[end] != ')')) continue;
          const int number = std::stoi(text.substr(from, end - from));
          if (number == 0) continue;
          ++calls;
          const auto& texts = c.message ? messages : errors;
          EXPECT_TRUE(texts.count(number)) << (c.message ? "message " : "error ") << number << " of "
                                           << fs::relative(e.path(), ZELKO_SOURCE_DIR).string() << " has no text";
        }
      }
    }
  }
  EXPECT_GT(calls, 300u) << "the scan found too few calls";
}

}  // namespace
