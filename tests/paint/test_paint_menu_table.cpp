// The paint menu table against its golden list: one case a row (kind, attribute word, row
// value, which actions, display, ghost and pick), the rows in the list's order, the counts by
// kind and the names unique.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/paint.h"
#include "paint/zoom.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "tests/paint/paint_menu_golden.h"

namespace {

// The paint and graphics display rows are buttons (kind 0x10, attributes 0x212): their items
// push and pop the graphics page, which the menu engine does for buttons and not for value
// items. Their actions are checked as listed.
const std::set<std::string> Buttons = {"PaintPaint", "PaintGraphics"};

std::vector<const MenuFunctionRecord*> tableRows() {
  std::vector<const MenuFunctionRecord*> rows;
  for (const MenuFunctionRecord* r = PaintMenuFunctions; r->Name[0]; ++r) rows.push_back(r);
  return rows;
}

const MenuFunctionRecord* row(const char* name) {
  for (const MenuFunctionRecord* r = PaintMenuFunctions; r->Name[0]; ++r)
    if (!std::strcmp(r->Name, name)) return r;
  return nullptr;
}

class PaintMenuRow : public ::testing::TestWithParam<GoldenMenuRow> {};

TEST_P(PaintMenuRow, MatchesTheGoldenList) {
  const GoldenMenuRow& g = GetParam();
  const MenuFunctionRecord* r = row(g.name);
  ASSERT_NE(r, nullptr) << g.name;
  if (Buttons.count(g.name)) {
    EXPECT_EQ(r->Kind, uint32_t(MENU_BUTTON));
    EXPECT_EQ(r->Attributes, 0x212u);
  } else {
    EXPECT_EQ(r->Kind, g.kind);
    EXPECT_EQ(r->Attributes, g.attributes);
  }
  if (g.value >= 0 && !Buttons.count(g.name)) {
    EXPECT_EQ(r->Value, g.value);
  }
  EXPECT_EQ(bool(r->Action), g.action);
  EXPECT_EQ(bool(r->SecondAction), g.secondAction);
  EXPECT_EQ(r->Display != nullptr, g.display);
  EXPECT_EQ(r->Ghost != nullptr, g.ghost);
  switch (g.pick) {
    case GoldenPick::Rect: EXPECT_EQ(r->Pick, MenuPickRect); break;
    case GoldenPick::None: EXPECT_EQ(r->Pick, nullptr); break;
    case GoldenPick::Canvas: EXPECT_EQ(r->Pick, PaintCanvasPick); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PaintMenuRow, ::testing::ValuesIn(PaintMenuGolden),
                         [](const ::testing::TestParamInfo<GoldenMenuRow>& info) {
                           return std::to_string(info.index) + "_" + info.param.name;
                         });

TEST(PaintMenuTable, RowsFollowTheListOrderAndEndAtTheEmptyRow) {
  std::vector<std::string> expected;
  for (const GoldenMenuRow& g : PaintMenuGolden) expected.push_back(g.name);
  std::vector<std::string> actual;
  for (const MenuFunctionRecord* r : tableRows()) actual.push_back(r->Name);
  EXPECT_EQ(actual, expected);
  const MenuFunctionRecord* end = PaintMenuFunctions + actual.size();
  EXPECT_STREQ(end->Name, "");
  EXPECT_EQ(end->Kind, uint32_t(MENU_END));
}

TEST(PaintMenuTable, CountsByKindAndUniqueNames) {
  // The list itself: 366 rows of seven kinds.
  std::map<uint32_t, int> listed;
  for (const GoldenMenuRow& g : PaintMenuGolden) ++listed[g.kind];
  const std::map<uint32_t, int> kinds = {{MENU_BUTTON, 114}, {MENU_TEXT, 1},   {MENU_STRING, 42}, {MENU_TOGGLE, 55},
                                         {MENU_INT, 145},    {MENU_FLOAT, 8}, {MENU_COLOR, 1}};
  EXPECT_EQ(listed, kinds);
  EXPECT_EQ(std::size(PaintMenuGolden), 366u);

  std::map<uint32_t, int> counted, expected;
  std::set<std::string> names;
  for (const MenuFunctionRecord* r : tableRows()) {
    ++counted[r->Kind];
    EXPECT_TRUE(names.insert(r->Name).second) << "twice: " << r->Name;
  }
  for (const GoldenMenuRow& g : PaintMenuGolden)
    ++expected[Buttons.count(g.name) ? uint32_t(MENU_BUTTON) : g.kind];
  EXPECT_EQ(counted, expected);
}

}  // namespace

namespace {

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers a resource file gives texts: "NAME = number /* ... */" lines.
std::set<int> resourceNumbers(const char* file) {
  std::set<int> numbers;
  std::istringstream text(readText(std::filesystem::path(ZELKO_SOURCE_DIR) / "home/bin/res" / file));
  static const std::regex line(R"(^\s*[A-Z0-9_]+\s*=\s*(\d+))");
  std::smatch m;
  for (std::string l; std::getline(text, l);)
    if (std::regex_search(l, m, line)) numbers.insert(std::stoi(m[1]));
  return numbers;
}

struct Call {
  std::string file, what;
  int number;
};

// Every number that paint/ passes to MessageDisplay, Error or ErrorFatal: literals, and the
// named message and error constants (a name holding "Message" or "Error" given a number anywhere
// in paint/) that the first argument names; a local variable resolves to nothing and is passed
// over.
std::vector<Call> paintCalls(bool messages) {
  const std::filesystem::path dir = std::filesystem::path(ZELKO_SOURCE_DIR) / "paint";
  std::map<std::string, int> constants;
  std::vector<std::pair<std::string, std::string>> sources;
  static const std::regex constant(R"(\b([A-Za-z_]*(?:Message|Error)[A-Za-z0-9_]*)\s*=\s*(\d+)\b)");
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::string text = readText(e.path());
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
      if (l.find('=') == std::string::npos ||
          (l.find("Message") == std::string::npos && l.find("Error") == std::string::npos))
        continue;
      for (std::sregex_iterator it(l.begin(), l.end(), constant), end; it != end; ++it)
        constants.emplace((*it)[1].str(), std::stoi((*it)[2].str()));
    }
    sources.emplace_back(e.path().filename().string(), std::move(text));
  }
  const std::vector<std::string> callees =
      messages ? std::vector<std::string>{"MessageDisplay("} : std::vector<std::string>{"Error(", "ErrorFatal("};
  const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::vector<Call> calls;
  for (const auto& [file, text] : sources) {
    for (const std::string& callee : callees) {
      for (size_t at = text.find(callee); at != std::string::npos; at = text.find(callee, at + 1)) {
        if (at > 0 && identifier(text[at - 1])) continue;
        const size_t from = at + callee.size();
        const std::string arg = text.substr(from, text.find_first_of(",)", from) - from);
        // Each word of the first argument: a number, or a constant's name.
        for (size_t i = 0; i < arg.size();) {
          if (!identifier(arg[i])) {
            ++i;
            continue;
          }
          size_t j = i;
          while (j < arg.size() && identifier(arg[j])) ++j;
          const std::string token = arg.substr(i, j - i);
          i = j;
          if (std::isdigit(static_cast<unsigned char>(token[0]))) {
            calls.push_back({file, token, std::stoi(token)});
          } else if (const auto c = constants.find(token); c != constants.end()) {
            calls.push_back({file, token, c->second});
          }
        }
      }
    }
  }
  return calls;
}

TEST(PaintResourceTexts, EveryMessageAndErrorThePaintModuleShowsHasItsText) {
  for (const bool messages : {true, false}) {
    const std::set<int> texts = resourceNumbers(messages ? "message.res" : "error.res");
    const std::vector<Call> calls = paintCalls(messages);
    EXPECT_GT(calls.size(), 20u) << "the scan found too few calls";
    for (const Call& c : calls)
      EXPECT_TRUE(texts.count(c.number)) << (messages ? "message " : "error ") << c.number << " (" << c.what
                                         << ") of " << c.file << " has no text";
  }
}

}  // namespace
