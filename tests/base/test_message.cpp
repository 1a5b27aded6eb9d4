#include "base/message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/home.h"
#include "base/error.h"

namespace {

std::vector<std::string> Drawn;
int32_t ShownMenu = 1;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string home = ZELKO_TEST_TMP;
    mkdir((home + "/bin").c_str(), 0755);
    mkdir((home + "/bin/res").c_str(), 0755);
    std::ofstream(home + "/bin/res/message.res")
        << readAll(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    snprintf(BaseDirectory, sizeof BaseDirectory, "%s", home.c_str());
    MessageInit();
    Drawn.clear();
    MessageDrawBox = [](const char* text) { Drawn.push_back(text); };
    MessageCurrentMenu = [] { return ShownMenu; };
    MessageBuffer[0] = 0;
    MessageBackgroundBuffer[0] = 0;
    MessageBackgroundMenu = -1;
    MessageBoxMenu = -1;
    MessageMenu = -1;
    MessageOpeningMenu = -1;
  }
  void TearDown() override {
    MessageDrawBox = nullptr;
    MessageCurrentMenu = nullptr;
    MessageBoxMenu = -1;
    MessageMenu = -1;
    MessageOpeningMenu = -1;
    ShownMenu = 1;
  }
};

TEST_F(Messages, ForegroundMessagesAreFormattedAndDrawn) {
  MessageReDisplay();
  EXPECT_TRUE(Drawn.empty());
  MessageDisplay(2, "On");
  EXPECT_STREQ(MessageBuffer, "Debug On");
  MessageReDisplay();
  MessageDisplay(0, "plain %s text");
  MessageDisplay(889);
  EXPECT_EQ(Drawn, (std::vector<std::string>{"Debug On", "Debug On", "plain %s text",
                                             "SYSTEM : UNKNOWN MESSAGE"}));
  std::string longText(400, 'm');
  MessageDisplay(0, longText.c_str());
  EXPECT_EQ(strlen(MessageBuffer), 199u);
}

TEST_F(Messages, BackgroundMessageWaitsForItsMenu) {
  ShownMenu = 1;
  MessageBackground(4, 621, "take1");
  MessageCheck();
  EXPECT_TRUE(Drawn.empty());
  EXPECT_EQ(MessageBackgroundMenu, 4);
  ShownMenu = 4;
  MessageCheck();
  MessageCheck();
  EXPECT_EQ(Drawn, (std::vector<std::string>{"Overwrite take1 ?"}));
  EXPECT_EQ(MessageBackgroundMenu, -1);

  // Any menu, and a newer message replacing a waiting one.
  ShownMenu = 2;
  MessageBackground(7, 622, "old");
  MessageBackground(-1, 622, "new");
  MessageCheck();
  EXPECT_EQ(Drawn.back(), "Remove new ?");
  EXPECT_EQ(readAll(MessageLogFileName), "Overwrite take1 ?\nRemove old ?\nRemove new ?\n");
}

// A message shows only in the box of the menu shown: a menu whose box is not drawn yet (or
// that has none) keeps the message until its box is, and an emptied message shows nothing.
TEST_F(Messages, MessagesShowOnlyInTheBoxOfTheMenuShown) {
  MessageBoxMenu = 1;
  ShownMenu = 2;
  MessageDisplay(0, "prompt");
  MessageBackground(-1, 0, "report");
  MessageCheck();
  EXPECT_TRUE(Drawn.empty());
  MessageBoxMenu = 2;
  MessageReDisplay();
  MessageCheck();
  EXPECT_EQ(Drawn, (std::vector<std::string>{"prompt", "report"}));
  MessageClear();
  MessageReDisplay();
  EXPECT_EQ(Drawn.size(), 2u);
  ShownMenu = 1;
}

// A message stays with the menu it was shown in: another menu shows none of it, and it shows
// again each time its own menu is drawn. While a row opens a menu, what it shows is for that one.
TEST_F(Messages, AMessageShowsAgainInItsOwnMenuAndInNoOther) {
  ShownMenu = 2;
  MessageDisplay(0, "prompt");
  ShownMenu = 3;
  MessageReDisplay();
  ShownMenu = 2;
  MessageReDisplay();
  EXPECT_EQ(Drawn, (std::vector<std::string>{"prompt", "prompt"}));

  MessageOpeningMenu = 4;
  MessageDisplay(0, "for the menu opened");
  MessageOpeningMenu = -1;
  MessageReDisplay();
  EXPECT_EQ(Drawn.size(), 2u);
  ShownMenu = 4;
  MessageReDisplay();
  EXPECT_EQ(Drawn.back(), "for the menu opened");

  // Without a menu to ask, a message is for any.
  MessageCurrentMenu = nullptr;
  MessageDisplay(0, "anywhere");
  MessageCurrentMenu = [] { return ShownMenu; };
  ShownMenu = 7;
  MessageReDisplay();
  EXPECT_EQ(Drawn.back(), "anywhere");
}

TEST_F(Messages, MisplacedNumberEndsTheProgram) {
  std::string path = std::string(ZELKO_TEST_TMP) + "/bad-message.res";
  std::ofstream(path) << "A = 3 /* 0: a */\nB = 891 /* 0: b */\n";
  EXPECT_EXIT(MessageRead(path.c_str()), ::testing::ExitedWithCode(1),
              "ILLEGAL Message Number in file .*bad-message.res\nLine 2\n");
}

TEST_F(Messages, LinkInPlaceOfTheMessageLogIsRefused) {
  std::string target = std::string(ZELKO_TEST_TMP) + "/precious";
  std::string log = std::string(ZELKO_TEST_TMP) + "/.messagelog";
  std::ofstream(target) << "keep me\n";
  unlink(log.c_str());
  ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
  try {
    MessageInit();
    ADD_FAILURE() << "opened through the link";
  } catch (const ErrorUnwind& e) {
    EXPECT_TRUE(e.fatal);
    EXPECT_EQ(e.number, ELOOP);
  }
  ERROR_FatalFlag = 0;
  EXPECT_EQ(readAll(target), "keep me\n");
  unlink(log.c_str());
}

TEST(UnixValidName, CleansAndBounds) {
  struct Case {
    const char* src;
    int size;
    const char* expected;
  };
  const Case cases[] = {
      {"my clip_2", 64, "my_clip_2"},
      {"a/b.c", 64, "a#b#c"},
      {"abc", 3, "ab"},
      {"abc", 1, ""},
      {"", 10, ""},
      {"t\xe9te", 10, "t#te"},
  };
  for (const Case& c : cases) {
    char dst[64] = "unchanged";
    UnixValidName(dst, c.src, c.size);
    EXPECT_STREQ(dst, c.expected) << c.src << " / " << c.size;
  }
}

}  // namespace
