// The one path builder that configuration, menu, LUT, status and library names share, and
// the creation of the files the program writes.
#include "base/library_path.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "tests/support/file_environment.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/started_as.h"

namespace {

class ErrorTexts : public ::testing::Environment {
 public:
  void SetUp() override { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
};
const auto* const Texts = ZELKO_FILE_ENVIRONMENT(new ErrorTexts);

TEST(LibraryMakePath, BuildsEveryKindOfName) {
  std::snprintf(BaseDirectory, sizeof BaseDirectory, "/home/z");
  struct Case {
    const char *what, *dir, *ext, *name, *want, *host, *file, *extn;
  } cases[] = {
      {"configuration", "/home/z/cfg", "cfg", "default", "/home/z/cfg/default.cfg", "", "default",
       "cfg"},
      {"configuration with a path", "/home/z/cfg", "cfg", "/etc/site", "/etc/site.cfg", "", "site",
       "cfg"},
      {"menu", "/home/z/menu", "menu", "default", "/home/z/menu/default.menu", "", "default",
       "menu"},
      {"included menu file", "/home/z/menu", "panels", "default", "/home/z/menu/default.panels",
       "", "default", "panels"},
      {"menu with its own extension", "m", "menu", "mine.menu", "m/mine.menu", "", "mine", "menu"},
      {"icon", "/home/z/menu/icons", "sgi", "zelko", "/home/z/menu/icons/zelko.sgi", "", "zelko",
       "sgi"},
      {"LUT under the home", "~/lut", "lut", "film", "/home/z/lut/film.lut", "", "film", "lut"},
      {"LUT with another extension", "lut", "lut", "film.old", "lut/film.old.lut", "", "film.old",
       "lut"},
      {"LUT named by a leading dot", "lut", "lut", ".5", "lut/.5.lut", "", ".5", "lut"},
      {"status file", "/clips/p0", "", ".status", "/clips/p0/.status", "", ".status", ""},
      {"library setup", "~/setups", "key", "myfile", "/home/z/setups/myfile.key", "", "myfile",
       "key"},
      {"remote library file", "x", "key", "host:/a/b/c.key", "host:/a/b/c.key", "host", "c", "key"},
      {"remote, other extension", "x", "menu", "host:/a/b/c.key", "host:/a/b/c.key.menu", "host",
       "c.key", "menu"},
  };
  for (const Case& c : cases) {
    char out[LibraryPathSize];
    LibraryMakePath(c.dir, c.ext, c.name, out);
    EXPECT_STREQ(out, c.want) << c.what;
    EXPECT_STREQ(Library_Host, c.host) << c.what;
    EXPECT_STREQ(Library_File, c.file) << c.what;
    EXPECT_STREQ(Library_Extn, c.extn) << c.what;
  }
}

TEST(LibraryMakePath, BuildsInPlace) {
  char name[LibraryPathSize] = "film";
  LibraryMakePath("lut", "lut", name, name);
  EXPECT_STREQ(name, "lut/film.lut");
}

// Each error shows the part that is too long (its start: the box cuts a long text).
TEST(LibraryMakePath, PartsThatAreTooLongAreErrors) {
  const size_t over = LibraryPathSize + 5;
  const std::string host(over, 'h'), dir = "/" + std::string(over, 'd') + "/", file(over, 'f');
  struct Case {
    std::string dir, ext, name;
    int error;
    std::string shown;
  } cases[] = {
      {"d", "", host + ":x", 370, host},
      {"d", "", dir + "x", 371, dir},
      {std::string(over, 'g'), "", "x", 371, std::string(over, 'g') + "/"},  // the default directory
      {"d", "", file, 372, file},
      {"d", "", "x." + std::string(21, 'e'), 373, std::string(21, 'e')},
      {"d", std::string(21, 'e'), "x", 373, std::string(21, 'e')},
      // parts fit, the whole does not
      {std::string(600, 'p'), "", std::string(600, 'q'), 372,
       std::string(600, 'p') + "/" + std::string(600, 'q')},
  };
  for (const Case& c : cases) {
    char out[LibraryPathSize];
    ERROR_Buffer[0] = 0;
    try {
      LibraryMakePath(c.dir.c_str(), c.ext.c_str(), c.name.c_str(), out);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, c.error);
      const std::string text = ERROR_Buffer;
      EXPECT_NE(text.find(" : " + c.shown.substr(0, 20)), std::string::npos) << c.error << " " << text;
    }
  }
}

TEST(LibraryCreate, SetsTheModeAndRefusesALink) {
  const std::string dir = ZELKO_TEST_TMP, path = dir + "/made", link = dir + "/link";
  ::unlink(path.c_str());
  ::unlink(link.c_str());
  const mode_t oldMask = umask(0);
  int fd = LibraryCreate(path.c_str());
  umask(oldMask);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "ab", 2), 2);
  close(fd);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, LibraryPermissions);
  EXPECT_EQ(st.st_uid, getuid());

  fd = LibraryCreate(path.c_str(), true);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "c", 1), 1);
  close(fd);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3) << "appended";

  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_LT(LibraryCreate(link.c_str()), 0);
  EXPECT_EQ(errno, ELOOP);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3) << "the file behind the link is untouched";

  // A pipe (as a device) named as the file is written as it is: its mode stays its own.
  const std::string pipe = dir + "/pipe";
  ::unlink(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fd = LibraryCreate(pipe.c_str(), false, 0666);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(stat(pipe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A text stream is whole when its close returns; a text that did not all reach the file, or
// a file that cannot be made, is the system's error naming the path.
TEST(LibraryStream, AStreamIsWholeOrItsCloseIsAnError) {
  const std::string dir = ZELKO_TEST_TMP, path = dir + "/stream", link = dir + "/stream-link";
  const std::string text(5000, 'x');  // past the stream's buffer as well as the limit
  auto errorOf = [](auto&& step) {
    try {
      step();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  };
  auto contents = [&] {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  ::unlink(path.c_str());
  EXPECT_EQ(errorOf([&] {
              FILE* f = LibraryCreateStream(path.c_str());
              std::fputs(text.c_str(), f);
              LibraryCloseStream(f, path.c_str());
            }),
            0);
  EXPECT_EQ(contents(), text);

  for (const size_t at : {size_t(16), size_t(4096 + 16)}) {  // cut in the first buffer, or in a later one
    SCOPED_TRACE(at);
    int32_t error = 0;
    {
      const FileSizeLimit limit(at);
      error = errorOf([&] {
        FILE* f = LibraryCreateStream(path.c_str());
        std::fputs(text.c_str(), f);
        LibraryCloseStream(f, path.c_str());
      });
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_NE(std::strstr(ERROR_Buffer, path.c_str()), nullptr) << ERROR_Buffer;
    EXPECT_EQ(contents(), text) << "the previous file is kept whole";
  }

  ::unlink(link.c_str());
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(errorOf([&] { LibraryCloseStream(LibraryCreateStream(link.c_str()), link.c_str()); }), ELOOP);
}

// The names in `dir` other than the ones a test made.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file is replaced whole or not at all: whatever ends a write before its commit (a stream
// closed after a failed write, an error raised on the way, a save given up) leaves the
// previous file and nothing beside it; a commit, or a plain fclose of a stream written whole,
// puts the new file in place with the mode asked for.
TEST(LibraryReplacement, AFileIsReplacedWholeOrNotAtAll) {
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/replace";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/setup.key", before = "previous setup\n", text(9000, 'n');
  auto reset = [&] {
    std::ofstream(path) << before;
    chmod(path.c_str(), 0644);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string&)> write;
    bool replaced;
  };
  const Case cases[] = {
      {"stream closed by fclose",
       [&](const std::string& p) {
         FILE* f = LibraryCreateFile(p.c_str());
         std::fputs(text.c_str(), f);
         EXPECT_EQ(std::fclose(f), 0);
       },
       true},
      {"replacement committed",
       [&](const std::string& p) {
         LibraryReplacement r(p.c_str(), 0600);
         EXPECT_EQ(write(r.fd(), text.data(), text.size()), ssize_t(text.size()));
         EXPECT_TRUE(r.commit());
       },
       true},
      {"write past the size limit, stream closed",
       [&](const std::string& p) {
         const FileSizeLimit limit(4096 + 16);
         FILE* f = LibraryCreateFile(p.c_str());
         std::fputs(text.c_str(), f);
         EXPECT_FALSE(LibraryCloseFile(f));
         EXPECT_EQ(errno, EFBIG);
       },
       false},
      {"error raised before the commit",
       [&](const std::string& p) {
         try {
           LibraryReplacement r(p.c_str());
           EXPECT_EQ(write(r.fd(), text.data(), 10), 10);
           throw ErrorUnwind(1, false);
         } catch (const ErrorUnwind&) {
         }
       },
       false},
      {"stream abandoned",
       [&](const std::string& p) {
         FILE* f = LibraryCreateFile(p.c_str());
         std::fputs(text.c_str(), f);
         LibraryAbandonFile(f);
       },
       false},
      {"replacement abandoned",
       [&](const std::string& p) {
         LibraryReplacement r(p.c_str());
         EXPECT_EQ(write(r.fd(), text.data(), 10), 10);
         r.abandon();
         EXPECT_FALSE(r.commit());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.write(path);
    EXPECT_EQ(Contents(path), c.replaced ? text : before);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"setup.key"});
  }
  struct stat st;
  reset();
  cases[1].write(path);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // A new file is made the same way; a device is written where it is.
  const std::string fresh = dir + "/fresh.key";
  cases[0].write(fresh);
  EXPECT_EQ(Contents(fresh), text);
  LibraryReplacement null("/dev/null");
  EXPECT_GE(null.fd(), 0);
  EXPECT_TRUE(null.commit());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  std::filesystem::remove_all(dir);
}

// A directory under `top` so deep that a file named `leaf` fits in it and the hidden name
// made beside it (".leaf.XXXXXX", 8 characters more) does not.
std::string DeepDirectory(const std::string& top, size_t leaf) {
  std::string dir = top;
  std::filesystem::create_directories(dir);
  for (;;) {
    const size_t room = PATH_MAX - 1 - (dir.size() + 1 + leaf);  // what the file's path may grow by
    if (room < 8) return dir;
    dir += "/" + std::string(std::min<size_t>(200, room - 1), 'd');
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0) << std::strerror(errno);
  }
}

// A way of saving a text into a file: 0, or the errno of the refusal.
struct SaveWriter {
  const char* what;
  std::function<int(const std::string&)> save;
};

// The two savers of a whole replacement: the replacement itself and the stream over it.
std::vector<SaveWriter> ReplacingWriters(const std::string& text) {
  return {
      {"replacement",
       [text](const std::string& p) {
         LibraryReplacement r(p.c_str());
         if (r.fd() < 0) return errno;
         if (write(r.fd(), text.data(), text.size()) != ssize_t(text.size())) return EIO;
         return r.commit() ? 0 : errno;
       }},
      {"stream",
       [text](const std::string& p) {
         FILE* f = LibraryCreateFile(p.c_str());
         if (!f) return errno;
         std::fputs(text.c_str(), f);
         return LibraryCloseFile(f) ? 0 : errno;
       }},
  };
}

// Where the hidden file cannot be made, the file is written in place only in a directory
// the user may not write into; any other cause (here a name too long for the hidden file,
// as a full disk would be) refuses the save with its error and keeps the previous file.
TEST(LibraryReplacement, OnlyAnUnwritableDirectoryIsWrittenInPlace) {
  const std::string top = std::string(ZELKO_TEST_TMP) + "/in-place";
  std::filesystem::remove_all(top);
  const std::string before = "previous setup\n", text = "new setup\n";
  auto errorOf = [](auto&& step) {
    try {
      step();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  };
  std::vector<SaveWriter> writers = ReplacingWriters(text);
  writers.push_back({"raising stream", [&](const std::string& p) {
                       return int(errorOf([&] {
                         FILE* f = LibraryCreateStream(p.c_str());
                         std::fputs(text.c_str(), f);
                         LibraryCloseStream(f, p.c_str());
                       }));
                     }});
  const std::string deep = DeepDirectory(top + "/deep", 5) + "/a.key";
  const std::string locked = top + "/locked", unwritable = locked + "/a.key";
  std::filesystem::create_directories(locked);
  struct Cause {
    const char* what;
    std::string path;
    int error;  // 0: written in place
  };
  std::vector<Cause> causes = {{"hidden name too long", deep, ENAMETOOLONG}};
  if (geteuid() != 0) causes.push_back({"directory the user may not write into", unwritable, 0});
  for (const Cause& c : causes) {
    for (const SaveWriter& w : writers) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.what);
      chmod(locked.c_str(), 0700);
      std::ofstream(c.path) << before;
      chmod(locked.c_str(), 0500);
      EXPECT_EQ(w.save(c.path), c.error);
      EXPECT_EQ(Contents(c.path), c.error ? before : text);
    }
  }
  chmod(locked.c_str(), 0700);
  std::filesystem::remove_all(top);
}

// Root saving for a user on a file system that refuses the file's owner (a chown that fails):
// every way of writing the file is refused, and the file that was there stays whole. The
// refusal is made in a child that runs as root for another real user without the right to
// change owners.
TEST(LibraryReplacement, AFileThatCannotBeGivenToTheUserIsRefusedAndTheOldOneKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/unowned";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The folder and the file are the user's: the user could replace the file, only not root
  // without the right to give the new one over.
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  const std::string before = "previous setup\n", text = "new setup\n";
  std::vector<SaveWriter> writers = ReplacingWriters(text);
  writers.push_back({"in place", [](const std::string& p) {
                       const int fd = LibraryCreate(p.c_str());
                       if (fd < 0) return errno;
                       close(fd);
                       return 0;
                     }});
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SaveWriter& w : writers) {
    SCOPED_TRACE(w.what);
    const std::string path = dir + "/" + w.what + ".key";
    std::ofstream(path) << before;
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    auto refusedKeepingTheFile = [&] {
      // Real user "nobody", effective root, and no right to change a file's owner.
      __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct caps[2]{};
      if (setresuid(65534, uid_t(-1), uid_t(-1)) != 0 || syscall(SYS_capget, &head, caps) != 0) _exit(2);
      caps[0].effective &= ~(1u << CAP_CHOWN);
      if (syscall(SYS_capset, &head, caps) != 0) _exit(2);
      const int refused = w.save(path);
      _exit(refused == EPERM && Contents(path) == before ? 0 : 1);
    };
    EXPECT_EXIT(refusedKeepingTheFile(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(Contents(path), before);
  }
  std::filesystem::remove_all(dir);
}

// Root started set-user-root by an ordinary user saves and removes for that user only what
// they could themselves: their own files, and new files in folders they may write into.
// Another's file (root's too) stays whole, where replacing it would have handed it to the
// user; in a folder the user may not write into, their own file is written in place and
// nothing new is made. Root started as itself may do it all.
TEST(LibraryReplacement, RootStartedForAUserWritesAndRemovesOnlyWhatTheUserCould) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string top = std::string(ZELKO_TEST_TMP) + "/for-user";
  const std::string own = top + "/own", roots = top + "/roots";
  const std::string before = "previous setup\n", text = "new setup\n";
  enum Owner { None, User, Other, Root };
  struct Case {
    const char* what;
    std::string folder;
    Owner owner;   // of the file there before
    bool saved;    // for the user
    bool removed;  // for the user
  };
  const Case cases[] = {
      {"own file in own folder", own, User, true, true},
      {"new file in own folder", own, None, true, false},
      {"another user's file in own folder", own, Other, false, false},
      {"root's file in own folder", own, Root, false, false},
      {"own file in root's folder", roots, User, true, false},
      {"new file in root's folder", roots, None, false, false},
      {"root's file in root's folder", roots, Root, false, false},
  };
  const uid_t uidOf[] = {0, OrdinaryUid, OtherUid, 0};
  for (Started start : {Started::AsStarted, Started::SetUserRoot}) {
    for (const SaveWriter& w : ReplacingWriters(text)) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + w.what + (start == Started::SetUserRoot ? ", set-user-root" : ""));
        std::filesystem::remove_all(top);
        std::filesystem::create_directories(own);
        std::filesystem::create_directories(roots);
        ASSERT_EQ(chown(own.c_str(), OrdinaryUid, OrdinaryUid), 0);
        chmod(own.c_str(), 0755);
        chmod(roots.c_str(), 0755);
        chmod(top.c_str(), 0755);
        const std::string path = c.folder + "/a.key";
        if (c.owner != None) {
          std::ofstream(path) << before;
          ASSERT_EQ(chown(path.c_str(), uidOf[c.owner], uidOf[c.owner]), 0);
          chmod(path.c_str(), 0666);
        }
        const bool forUser = start == Started::SetUserRoot;
        int saved = 0;
        {
          StartedAs as(start);
          ASSERT_TRUE(as.ok());
          saved = w.save(path);
        }
        const bool expectSaved = !forUser || c.saved;
        EXPECT_EQ(saved, expectSaved ? 0 : EACCES);
        EXPECT_EQ(Contents(path), expectSaved ? text : c.owner == None ? "" : before);
        struct stat st;
        if (expectSaved && stat(path.c_str(), &st) == 0) {
          // Written in place the file keeps its owner; made or replaced, it is the real user's.
          const bool inPlace = forUser && c.folder == roots;
          EXPECT_EQ(st.st_uid, inPlace ? uidOf[c.owner] : forUser ? OrdinaryUid : 0);
        }
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(c.folder)) left.push_back(e.path().filename());
        EXPECT_EQ(left.size(), c.owner != None || expectSaved ? 1u : 0u) << "nothing but the file beside it";
        if (c.owner == None) continue;
        // Removing the file that was there, written again as it was.
        std::ofstream(path) << before;
        ASSERT_EQ(chown(path.c_str(), uidOf[c.owner], uidOf[c.owner]), 0);
        int removed = 0;
        {
          StartedAs as(start);
          removed = LibraryRemove(path.c_str()) == 0 ? 0 : errno;
        }
        const bool expectRemoved = !forUser || c.removed;
        EXPECT_EQ(removed, expectRemoved ? 0 : EACCES);
        EXPECT_EQ(std::filesystem::exists(path), !expectRemoved);
      }
    }
  }
  std::filesystem::remove_all(top);
}

// Streams opened while a set lives replace their files together: all of them once every
// one was closed whole and the set committed, else none, and nothing is left beside them.
TEST(LibraryReplacementSet, FilesAreReplacedTogetherOrNotAtAll) {
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/together";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string a = dir + "/a.key", b = dir + "/b.key", c = dir + "/c.key", big(9000, 'n');
  const std::vector<std::string> names = {"a.key", "b.key", "c.key"};
  auto newText = [&](const std::string& p) { return p == b ? big : "new " + p + "\n"; };
  auto open = [&](const std::string& p) {
    FILE* f = LibraryCreateFile(p.c_str());
    EXPECT_NE(f, nullptr);
    std::fputs(newText(p).c_str(), f);
    return f;
  };
  auto save = [&](const std::string& p) { return LibraryCloseFile(open(p)); };
  struct Case {
    const char* what;
    std::function<void()> run;
    bool replaced;
  };
  const Case cases[] = {
      {"every file closed whole, committed",
       [&] {
         LibraryReplacementSet set;
         for (const std::string& p : {a, b, c}) EXPECT_TRUE(save(p));
         EXPECT_TRUE(set.commit());
       },
       true},
      {"a later file past the size limit",
       [&] {
         LibraryReplacementSet set;
         EXPECT_TRUE(save(a));
         {
           const FileSizeLimit limit(4096 + 16);
           EXPECT_FALSE(save(b));
         }
         EXPECT_TRUE(save(c));
         EXPECT_FALSE(set.commit());
         EXPECT_EQ(errno, EFBIG);
         EXPECT_EQ(set.failed(), b);
       },
       false},
      {"a failed close its writer did not look at",
       [&] {
         LibraryReplacementSet set;
         EXPECT_TRUE(save(a));
         {
           const FileSizeLimit limit(4096 + 16);
           std::fclose(open(b));
         }
         EXPECT_FALSE(set.commit());
         EXPECT_EQ(errno, EFBIG);
       },
       false},
      {"a stream abandoned",
       [&] {
         LibraryReplacementSet set;
         EXPECT_TRUE(save(a));
         LibraryAbandonFile(open(b));
         EXPECT_FALSE(set.commit());
         EXPECT_EQ(errno, ECANCELED);
       },
       false},
      {"a stream still open at the commit",
       [&] {
         LibraryReplacementSet set;
         EXPECT_TRUE(save(a));
         FILE* f = open(b);
         EXPECT_FALSE(set.commit());
         EXPECT_EQ(errno, EBUSY);
         EXPECT_EQ(set.failed(), b);
         EXPECT_TRUE(LibraryCloseFile(f));
       },
       false},
      {"the set ended without a commit, a stream closed after it",
       [&] {
         FILE* f = nullptr;
         {
           LibraryReplacementSet set;
           EXPECT_TRUE(save(a));
           f = open(b);
         }
         EXPECT_FALSE(LibraryCloseFile(f));
         EXPECT_EQ(errno, ECANCELED);
       },
       false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    for (const std::string& p : {a, b, c}) std::ofstream(p) << "old " << p << "\n";
    t.run();
    for (const std::string& p : {a, b, c}) EXPECT_EQ(Contents(p), t.replaced ? newText(p) : "old " + p + "\n") << p;
    EXPECT_EQ(Listing(dir), names);
  }
  // After the commit, or once the set is gone, a stream replaces its file on its own again.
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "set ended" : "set committed");
    std::ofstream(a) << "old";
    {
      LibraryReplacementSet set;
      EXPECT_TRUE(set.commit());
      if (!ended) {
        EXPECT_TRUE(save(a));
      }
    }
    if (ended) {
      EXPECT_TRUE(save(a));
    }
    EXPECT_EQ(Contents(a), newText(a));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
