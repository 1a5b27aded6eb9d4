// clipsend and clipfetch run as programs against clips of a real clip library on this
// process's volume, through a stand-in for ssh that runs the remote command here (so the
// remote side is OpenSSH's own scp, or a scripted peer), with the retry pause let pass at
// once; the clip calls' busy answer while a holder keeps the volume lock; and their reach to
// the end of the volume.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "clip_tools_fixture.h"
#include "cliplib/clipCalls.h"
#include "tools/clip/clipTransfer.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/sharedArena.h"

namespace {

// Three frames sent as SGI files and fetched back onto another clip arrive unchanged; each
// file is a whole SGI picture of the frame; every connection runs scp with the quoted path.
TEST_F(ClipToolsTest, SentFramesComeBackUnchanged) {
  const std::string files = "far:" + remote + "/my shot.%04d.sgi";
  ToolRun sent = tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted(files));
  ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
  for (int n = 1; n <= 3; ++n) {
    char name[64];
    snprintf(name, sizeof name, "/my shot.%04d.sgi", n);
    const std::string file = contents(remote + name);
    ASSERT_EQ(file.size(), 512u + 64 * 48 * 3) << name;
    std::vector<uint8_t> head(file.begin(), file.begin() + 512);
    EXPECT_EQ(cliptools::CheckSgiHeader(head.data(), 64, 48), nullptr) << name;
  }
  EXPECT_EQ(contents(dir.path + "/ssh.log"), "far|scp -t -- '" + remote + "/my shot.0001.sgi'\nfar|scp -t -- '" +
                                                 remote + "/my shot.0002.sgi'\nfar|scp -t -- '" + remote +
                                                 "/my shot.0003.sgi'\n");

  ToolRun fetched = tool(CLIPFETCH, "-v " + quoted(lib + "@dest") + " " + quoted(files) + " 1 3");
  ASSERT_EQ(fetched.status, 0) << fetched.out << fetched.err;
  EXPECT_NE(fetched.out.find("loading my shot.0002.sgi\n"), std::string::npos) << fetched.out;
  const std::vector<std::vector<uint8_t>> got = segmentFrames("dest");
  ASSERT_EQ(got.size(), 4u) << "the clip's frame and the three appended";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(got[size_t(i) + 1] == picture(i + 1)) << "frame " << i + 1;
}

// A remote file that is not there yet: the peer's error is shown and the fetch tried again,
// until the file arrives (here on the third try); frame 32767 as the end stops the loop.
TEST_F(ClipToolsTest, FetchRetriesUntilTheFileArrives) {
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted("far:" + remote + "/staged.%d") + " 1 1").status, 0);
  const std::string peer = "n=$(cat '" + dir.path + "/tries' 2>/dev/null || echo 0); n=$((n+1)); echo $n > '" +
                           dir.path + "/tries'\n"
                           "[ $n -ge 3 ] && mv '" + remote + "/staged.1' '" + remote + "/shot.32767'\n"
                           "exec sh -c \"$1\"\n";
  ToolRun r = tool(CLIPFETCH, quoted(lib + "@dest") + " " + quoted("far:" + remote + "/shot.%d") + " 32767 32767", peer);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(contents(dir.path + "/tries"), "3\n");
  const std::string error = "Error -- scp: " + remote + "/shot.32767: No such file or directory\n";
  EXPECT_EQ(r.err, error + error);
  const std::vector<std::vector<uint8_t>> got = segmentFrames("dest");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[1] == picture(1));
}

// A stop signal ends a fetch through the clip's close, with status 1: the frames fetched so
// far are in the clip segment file, which holds a reference on each of its frames. The peer
// signals while it is asked for a file that never comes (the retry), while it serves a file
// (that file is still taken), and once it served one (no further file is asked for).
TEST_F(ClipToolsTest, AStoppedFetchKeepsTheFramesFetched) {
  DefaultStopSignals defaults;
  const std::string files = "far:" + remote + "/f.%d";
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted(files) + " 1 2").status, 0);
  const std::string ask = "far|scp -f -- '" + remote + "/f.";
  const struct {
    const char* name;
    std::string peer;
    int kept;  // files fetched into the clip
    std::string asked, err;
  } cases[] = {
      {"interrupt while file 3 is retried", "case \"$1\" in *f.3*) kill -INT $PPID;; esac\nexec sh -c \"$1\"\n", 2,
       ask + "1'\n" + ask + "2'\n" + ask + "3'\n", "Error -- scp: " + remote + "/f.3: No such file or directory\n"},
      {"hangup while file 1 is served", "case \"$1\" in *f.1*) kill -HUP $PPID;; esac\nexec sh -c \"$1\"\n", 1,
       ask + "1'\n", ""},
      {"termination once file 2 is served",
       "sh -c \"$1\" || exit\ncase \"$1\" in *f.2*) kill -TERM $PPID;; esac\n", 2, ask + "1'\n" + ask + "2'\n", ""},
  };
  for (const auto& c : cases) {
    std::remove((dir.path + "/ssh.log").c_str());
    const size_t segmentsBefore = segmentFiles("dest");
    const std::vector<int32_t> before = counts();
    const ToolRun r = tool(CLIPFETCH, quoted(lib + "@dest") + " " + quoted(files) + " 1 5", c.peer);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(contents(dir.path + "/ssh.log"), c.asked) << c.name;
    EXPECT_EQ(segmentFiles("dest"), segmentsBefore + 1) << c.name << ": the close wrote the clip segment file";
    const std::vector<std::vector<uint8_t>> got = segmentFrames("dest");
    ASSERT_EQ(got.size(), size_t(1 + c.kept)) << c.name << ": the clip's frame and the files fetched";
    for (int i = 1; i <= c.kept; ++i) EXPECT_TRUE(got[size_t(i)] == picture(i)) << c.name << ", file " << i;
    const std::vector<int32_t> after = counts();
    int taken = 0;
    for (size_t f = 0; f < after.size(); ++f) {
      EXPECT_GE(after[f], before[f]) << c.name;
      taken += after[f] - before[f];
    }
    EXPECT_EQ(taken, 1 + c.kept) << c.name << ": the clip segment file's references, and no other";
  }
}

// A library clip whose name holds "/" takes what a fetch or a copy writes: its clip segment
// file lies beside the library with "_" in the file name, the header has the clip's own name,
// and the clip is taken into the library under that name.
TEST_F(ClipToolsTest, AClipNamedWithASlashKeepsWhatIsWritten) {
  const std::string files = "far:" + remote + "/f.%d";
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted(files)).status, 0);
  const struct {
    const char *name, *file;  // the clip and its name in the file name
    const char* program;
    std::string args;
    std::vector<int> pictures;
  } cases[] = {
      {"a/b", "a_b", CLIPFETCH, quoted(lib + "@a/b") + " " + quoted(files) + " 1 3", {1, 1, 2, 3}},
      {"/take 1//2/", "_take 1__2_", CLIPCOPY, quoted(lib + "@shot") + " " + quoted(lib + "@/take 1//2/") + " 2 3",
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    clipMgtSaveClipToLibrary(video(c.name, 1, 1, 1000));
    resetDevice(ClipMgtLibraryContext);
    const ToolRun r = tool(c.program, c.args);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::directory_iterator(clips))
      if (e.path().extension() == ".clipseg") made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u) << c.name;
    EXPECT_EQ(made[0].rfind(lib + "@" + c.file + "@", 0), 0u) << made[0];
    VideoSegInfo* info = nullptr;
    ASSERT_EQ(readClipFile(made[0].c_str(), info), 0) << c.name;
    EXPECT_STREQ(info->name, c.name);
    deleteVideoSegInfo(info);
    const std::vector<std::vector<uint8_t>> got = segmentFrames(c.file);
    ASSERT_EQ(got.size(), c.pictures.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == picture(c.pictures[i])) << c.name << ", frame " << i;

    const std::vector<int32_t> before = counts();
    ASSERT_EQ(absorbClipFiles(lib.c_str()), 0) << c.name;
    resetDevice(ClipMgtLibraryContext);
    EXPECT_EQ(segmentFiles(c.file), 0u) << c.name;
    EXPECT_EQ(counts(), before) << c.name << ": the library holds the references the file held";
    ASSERT_EQ(getVideoSegInfo((lib + "@" + c.name).c_str(), info), 0) << c.name;
    EXPECT_EQ(info->nbFrames, int32_t(c.pictures.size())) << c.name << ": the latest clip of the name is the one taken";
    deleteVideoSegInfo(info);
  }
}

// clipfetch's numbers name files, not clip frames: a sequence numbered from 0 is fetched from
// its file 0 on, appended after the clip's last frame; alone, 0 is the end too.
TEST_F(ClipToolsTest, FetchTakesFileNumberZero) {
  const std::string files = quoted("far:" + remote + "/img.%04d.sgi");
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + files + " 1 2").status, 0);
  // Numbered from 0: frame 1 in file 0, frame 2 in file 1.
  const std::string img = remote + "/img.000";
  ASSERT_EQ(std::rename((img + "1.sgi").c_str(), (img + "0.sgi").c_str()), 0);
  ASSERT_EQ(std::rename((img + "2.sgi").c_str(), (img + "1.sgi").c_str()), 0);
  ToolRun range = tool(CLIPFETCH, quoted(lib + "@dest") + " " + files + " 0 1");
  ASSERT_EQ(range.status, 0) << range.err;
  ToolRun alone = tool(CLIPFETCH, quoted(lib + "@shot") + " " + files + " 0");
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string f0 = "far|scp -f -- '" + remote + "/img.0000.sgi'\n";
  EXPECT_EQ(contents(dir.path + "/ssh.log"), "far|scp -t -- '" + remote + "/img.0001.sgi'\nfar|scp -t -- '" + remote +
                                                 "/img.0002.sgi'\n" + f0 + "far|scp -f -- '" + remote +
                                                 "/img.0001.sgi'\n" + f0);
  const std::vector<std::vector<uint8_t>> dest = segmentFrames("dest");
  ASSERT_EQ(dest.size(), 3u) << "the clip's frame and files 0 and 1";
  EXPECT_TRUE(dest[1] == picture(1));
  EXPECT_TRUE(dest[2] == picture(2));
  const std::vector<std::vector<uint8_t>> shot = segmentFrames("shot");
  ASSERT_EQ(shot.size(), 4u) << "the clip's three frames and file 0";
  EXPECT_TRUE(shot[3] == picture(1));
}

// Peers that refuse, answer nonsense, or stop short: the message and status 1, and nothing
// is added to the clip.
TEST_F(ClipToolsTest, PeerFailuresEndWithTheirMessages) {
  const std::string header = "dd bs=512 count=1 if='" + remote + "/good.1' 2>/dev/null; ";
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted("far:" + remote + "/good.%d") + " 1 1").status, 0)
      << "a file to take headers from";
  const struct {
    const char* name;
    const char* program;
    std::string peer;
    std::string out, err;
  } cases[] = {
      {"refused before the copy line", CLIPSEND, "printf '\\001no room here\\n'\n", "no room here\n",
       "Bad response 1.  Code = 1\n"},
      {"refused after the copy line", CLIPSEND, "printf '\\000'; head -n1 >/dev/null; printf '\\002fatal\\n'\n",
       "fatal\n", "Bad response 2.  Code = 2\n"},
      {"refused after the data", CLIPSEND,
       "printf '\\000'; head -n1 >/dev/null; printf '\\000'; head -c 9729 >/dev/null; printf '\\001disk full\\n'\n",
       "disk full\n", "Bad response 3.  Code = 1\n"},
      {"gone at once", CLIPSEND, "exit 0\n", "lost connection!!\n", ""},
      {"gone after the first answer", CLIPSEND, "printf '\\000'\n", "lost connection!!\n", ""},
      {"gone after the copy line", CLIPSEND, "printf '\\000'; head -n1 >/dev/null; printf '\\000'\n",
       "lost connection!!\n", ""},
      {"gone before the copy line", CLIPFETCH, "exit 0\n", "", "lost connection!!\n"},
      {"unknown reply", CLIPFETCH, "head -c1 >/dev/null; printf 'what now\\n'\n", "", "Unknown response -- what now\n"},
      {"newline", CLIPFETCH, "head -c1 >/dev/null; printf '\\n'\n", "", "unexpected newline\n"},
      {"short header", CLIPFETCH, "head -c1 >/dev/null; printf 'C0664 9728 f\\n'; head -c1 >/dev/null; head -c 100 '" +
                                      remote + "/good.1'\n",
       "", "bad read 3\n"},
      {"short data", CLIPFETCH, "head -c1 >/dev/null; printf 'C0664 9728 f\\n'; head -c1 >/dev/null; " + header +
                                    "head -c 500 /dev/zero\n",
       "", "bad read 4\n"},
      {"wrong width", CLIPFETCH, "head -c1 >/dev/null; printf 'C0664 9728 f\\n'; head -c1 >/dev/null; printf '\\001\\332\\000\\001\\000\\003\\000\\077'; head -c 9720 /dev/zero\n",
       "", "width mismatch\n"},
  };
  for (const auto& c : cases) {
    const std::string clip = c.program == std::string(CLIPSEND) ? "@shot" : "@dest";
    ToolRun r = tool(c.program, quoted(lib + clip) + " " + quoted("far:" + remote + "/x.%d") + " 1 1", c.peer);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  EXPECT_TRUE(segmentFrames("dest").empty()) << "no clip segment file";
}

// A remote file of another length than its picture, served as scp -f serves it: exactly the
// size its copy line states, then the peer's zero, then the wait for the answer. Past that
// point the peer sends a whole file more of zeros and closes, so a fetch that reads beyond
// the stated size takes them in and ends instead of waiting for ever. A file too short is
// refused with its message and status 1, the frame fetched before it kept; bytes past the
// picture are dropped, whatever they are; a size that is not a plain number is refused.
TEST_F(ClipToolsTest, FetchReadsTheSizeItsCopyLineStates) {
  const std::string files = quoted("far:" + remote + "/s.%d");
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + files + " 1 2").status, 0);
  const std::string whole = contents(remote + "/s.2");
  ASSERT_EQ(whole.size(), 512u + 64 * 48 * 3);
  const struct {
    const char* name;
    std::string file2, size2;  // file 2 and the size its copy line states (empty: its own)
    int status;
    std::string err;
    size_t frames;  // of the clip segment written: the clip's frame and those appended
  } cases[] = {
      {"header cut short", whole.substr(0, 100), "", 1, "bad read 3\n", 2},
      {"header only", whole.substr(0, 512), "", 1, "bad read 4\n", 2},
      {"data cut short", whole.substr(0, 1512), "", 1, "bad read 4\n", 2},
      {"zero after the picture", whole + std::string("\0junk", 5), "", 0, "", 3},
      {"other byte after the picture", whole + "Xjunk", "", 0, "", 3},
      {"size not a number", whole, "97x8", 1, "Unknown response -- C0644 97x8 s.2\n", 2},
      {"size past 64 bits", whole, "99999999999999999999", 1,
       "Unknown response -- C0644 99999999999999999999 s.2\n", 2},
  };
  const auto segments = [&] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(clips))
      n += e.path().filename().string().rfind("Lib.library@dest@", 0) == 0;
    return n;
  };
  for (const auto& c : cases) {
    std::ofstream(remote + "/s.2", std::ios::binary | std::ios::trunc) << c.file2;
    std::string peer = "eval \"set -- $1\"; f=$4; size=$(($(wc -c < \"$f\")))\n";
    if (!c.size2.empty()) peer += "[ \"$f\" = '" + remote + "/s.2' ] && size='" + c.size2 + "'\n";
    peer +=
        "head -c1 >/dev/null; printf 'C0644 %s %s\\n' \"$size\" \"${f##*/}\"\n"
        "head -c1 >/dev/null; cat \"$f\"; printf '\\000'\n"
        "head -c 9729 /dev/zero; exec >&-\n"
        "head -c1 >/dev/null; exit 0\n";
    const size_t before = segments();
    ToolRun r = tool(CLIPFETCH, quoted(lib + "@dest") + " " + files + " 1 2", peer);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(segments(), before + 1) << c.name << ": ClipClose wrote the frames fetched";
    const std::vector<std::vector<uint8_t>> got = segmentFrames("dest");
    EXPECT_EQ(got.size(), c.frames) << c.name;
    if (got.size() != c.frames) continue;
    EXPECT_TRUE(got[1] == picture(1)) << c.name;
    if (c.frames == 3) {
      EXPECT_TRUE(got[2] == picture(2)) << c.name;
    }
  }
}

// Arguments refused before anything is opened or sent.
TEST_F(ClipToolsTest, ArgumentsAreRefusedWithTheirMessages) {
  const std::string fetchUsage =
      "Usage: " + std::string(CLIPFETCH) +
      " [-v] \"<clip library pathname>@<clip name>\" <hostname>:<directory pathname>/<file template> "
      "[<starting frame number> [<ending frame number>]]\n";
  const std::string sendUsage =
      "Usage: " + std::string(CLIPSEND) +
      " [-v] \"<clip library pathname>@<clip name>[@<creation date and time>]\" <hostname>:<directory "
      "pathname>/<file template> [<starting frame number> [<ending frame number>]]\n";
  const std::string clip = quoted(lib + "@shot") + " ";
  const struct {
    const char* program;
    std::string args, err;
  } cases[] = {
      {CLIPFETCH, clip + "far/x.%d", "No host specified\n"},
      {CLIPSEND, clip + "far/x.%d", "No host specified\n"},
      {CLIPFETCH, clip + "far:x.%d", "Full pathname of file format string not specified\n"},
      {CLIPSEND, clip + "far:x.%d", "Full pathname of file not specified\n"},
      {CLIPFETCH, clip + "far:/x.%d 5 4", "Start(5) greater than Stop(4)\n"},
      {CLIPSEND, clip + "far:/x.%d 5 4", "Start-frame(5) greater than stop-frame(4).\n"},
      {CLIPSEND, clip + "far:/x.%d 4", "Start-frame(4) greater than stop-frame(3).\n"},
      {CLIPFETCH, clip + "far:/x.%s", fetchUsage},
      {CLIPSEND, clip + "far:/x.%n%d", sendUsage},
      {CLIPSEND, clip + "far:/x.%d.%d", sendUsage},
      {CLIPFETCH, clip + "far:/x", fetchUsage},
      {CLIPFETCH, "-- " + clip + "far:/x.%d -1", fetchUsage},
      {CLIPSEND, clip + "far:/x.%d 0", sendUsage},
      {CLIPSEND, clip + "far:/x.%d 1 2147483647", sendUsage},
      {CLIPSEND, clip, sendUsage},
      {CLIPFETCH, "-q " + clip + "far:/x.%d", "clipfetch: invalid option -- 'q'\n" + fetchUsage},
      {CLIPSEND, quoted(lib + "@none") + " far:/x.%d", "Cannot access clip\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = tool(c.program, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    std::string err = r.err;
    // getopt names the program by its path.
    const size_t named = err.find(std::string(c.program) + ": invalid");
    if (named != std::string::npos) err.replace(named, std::string(c.program).size(), "clipfetch");
    EXPECT_EQ(err, c.err) << c.args;
  }
  EXPECT_EQ(contents(dir.path + "/ssh.log"), "") << "no connection was made";
  ToolRun zero = tool(CLIPSEND, clip + "'far:" + remote + "/y.%04d' 2 2");
  EXPECT_EQ(zero.status, 0) << zero.err;
  EXPECT_EQ(contents(remote + "/y.0002").size(), 512u + 64 * 48 * 3) << "\"%04d\" is taken";
}

// No ssh to run: the remote command is rejected and clipsend ends with status 1.
TEST_F(ClipToolsTest, RejectedRemoteCommandFails) {
  ToolRun r = tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted("far:" + remote + "/x.%d"), "", dir.path + "/none");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Remote command rejected.  Host = far\n");
}

// While another process holds the volume lock the clip calls answer busy and the clip is
// left alone; clipsend waits until the holder lets go and then sends.
TEST_F(ClipToolsTest, AHeldClipIsBusyUntilReleased) {
  const std::string holderCommand = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' " + CLIP_HOLDER + " '" +
                                    device + "' > '" + dir.path + "/held'";
  FILE* holder = popen(holderCommand.c_str(), "w");
  ASSERT_NE(holder, nullptr);
  // The holder's word that it holds the lock.
  while (contents(dir.path + "/held") != "held\n") ASSERT_EQ(waitpid(-1, nullptr, WNOHANG), 0);

  ClipDescriptor d;
  ASSERT_EQ(ClipOpen(&d, (lib + "@shot").c_str(), "w"), 0);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  EXPECT_EQ(d.depth, 3);
  EXPECT_EQ(d.bytes, 64 * 48 * 3);
  EXPECT_EQ(d.frames, 3);
  std::vector<uint8_t> frame(size_t(d.bytes));
  EXPECT_EQ(ClipReadFrame(&d, 1, frame.data()), 1);
  EXPECT_EQ(ClipWriteFrame(&d, 4, frame.data()), 1);

  const std::string sendCommand = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' ZELKO_CLIP_NAP=0 PATH='" +
                                  bin + ":" + std::getenv("PATH") + "' " + CLIPSEND + " -v " + quoted(lib + "@shot") +
                                  " " + quoted("far:" + remote + "/b.%d") + " 2 2";
  FILE* send = popen(sendCommand.c_str(), "r");
  ASSERT_NE(send, nullptr);
  char line[256];
  bool busy = false;
  while (!busy && std::fgets(line, sizeof line, send)) busy = std::string(line) == "Zelko/Vobek busy.  Retrying frame(2)\n";
  EXPECT_TRUE(busy);
  pclose(holder);
  while (std::fgets(line, sizeof line, send)) {
  }
  const int st = pclose(send);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(contents(remote + "/b.2").size(), 512u + 64 * 48 * 3);

  // Released: the calls work; a frame written is a new frame, so the clip's old frame stays.
  ASSERT_EQ(ClipReadFrame(&d, 1, frame.data()), 0);
  EXPECT_TRUE(frame == picture(1));
  EXPECT_EQ(ClipReadFrame(&d, 4, frame.data()), -1) << "past the end";
  EXPECT_EQ(ClipWriteFrame(&d, 5, frame.data()), -1) << "past the end + 1";
  ASSERT_EQ(ClipWriteFrame(&d, 4, frame.data()), 0);
  ASSERT_EQ(ClipWriteFrame(&d, 2, picture(7).data()), 0);
  ASSERT_EQ(ClipReadFrame(&d, 2, frame.data()), 0);
  EXPECT_TRUE(frame == picture(7));
  EXPECT_EQ(ClipClose(&d), 0);
  const std::vector<std::vector<uint8_t>> got = segmentFrames("shot");
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got[1] == picture(7));
  EXPECT_TRUE(got[3] == picture(1));
  EXPECT_TRUE(read(framesOf(shot)[1]) == picture(2)) << "the library's frame is untouched";
}

// A clip library's frame numbers are read only as the partition's picture frames: frames 0
// to 9 hold the partition's data, and a clip that names one gets no picture of it.
TEST_F(ClipToolsTest, AFrameOfThePartitionsDataIsNotReadAsAPicture) {
  MoVSource* low = video("low", 2, 1, 1000);
  ClipRecord* rec = low->getClipStructPtr(nullptr, nullptr);
  decFrameRef(rec->Frame[1].No);
  rec->Frame[1].No = 4;
  testing::internal::CaptureStderr();
  clipMgtSaveClipToLibrary(low);
  testing::internal::GetCapturedStderr();
  resetDevice(ClipMgtLibraryContext);
  ClipDescriptor d;
  ASSERT_EQ(ClipOpen(&d, (lib + "@low").c_str(), "r"), 0);
  ASSERT_EQ(d.frames, 2);
  std::vector<uint8_t> frame(size_t(d.bytes));
  EXPECT_EQ(ClipReadFrame(&d, 1, frame.data()), 0);
  EXPECT_TRUE(frame == picture(1));
  EXPECT_EQ(ClipReadFrame(&d, 2, frame.data()), -1) << "frame 4 holds the partition's data";
  EXPECT_EQ(ClipClose(&d), 0);
}

// The process's working directory moved to `to` while it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::string& to) : back(std::filesystem::current_path()) {
    std::filesystem::current_path(to);
  }
  ~InDirectory() { std::filesystem::current_path(back); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path back;
};

// A clip library named by any pathname of its file opens, in this process and in a tool that
// opens the volume itself, run from the library's folder: relative, with "." or ".."
// components or a doubled slash, or through a symbolic link to its folder. A frame written
// through such a name goes at close into a clip segment file beside the library, named after
// it, though the process has moved to another folder by then.
TEST_F(ClipToolsTest, ALibraryOpensByAnyPathnameOfItsFile) {
  const std::string folder = std::filesystem::path(clips).filename().string();
  // A symbolic link to the library's folder, in a folder without the volume.
  const std::string folderLink = remote + "/folder";
  std::filesystem::create_directory_symlink(clips, folderLink);
  const std::string names[] = {"Lib.library", "./Lib.library", "../" + folder + "/Lib.library",
                               clips + "/./Lib.library", clips + "//Lib.library", folderLink + "/Lib.library",
                               lib};
  int n = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string sent = remote + "/sent" + std::to_string(++n) + ".%d";
    ClipDescriptor d;
    int opened = -1;
    {
      InDirectory inClips(clips);
      opened = ClipOpen(&d, (name + "@shot").c_str(), "w");
      const ToolRun r = tool(CLIPSEND, quoted(name + "@shot") + " " + quoted("far:" + sent) + " 2 2");
      EXPECT_EQ(r.status, 0) << "clipsend: " << r.out << r.err;
    }
    EXPECT_EQ(contents(remote + "/sent" + std::to_string(n) + ".2").size(), 512u + 64 * 48 * 3);
    EXPECT_EQ(opened, 0) << "ClipOpen";
    if (opened != 0) continue;
    EXPECT_EQ(d.frames, 3);
    std::vector<uint8_t> frame(size_t(d.bytes));
    const size_t segments = segmentFiles("shot");
    {
      InDirectory elsewhere(remote);
      EXPECT_EQ(ClipReadFrame(&d, 2, frame.data()), 0);
      EXPECT_TRUE(frame == picture(2));
      EXPECT_EQ(ClipWriteFrame(&d, 4, picture(10 + n).data()), 0);
      EXPECT_EQ(ClipClose(&d), 0);
    }
    EXPECT_EQ(segmentFiles("shot"), segments + 1);
    const std::vector<std::vector<uint8_t>> got = segmentFrames("shot");
    EXPECT_EQ(got.size(), 4u);
    if (got.size() == 4u) {
      EXPECT_TRUE(got[3] == picture(10 + n));
    }
  }
}

// The frame numbers of the newest clip segment file of clip `name` (its file name part).
std::vector<int32_t> segmentNumbers(const std::string& clips, const std::string& name) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(clips))
    if (e.path().filename().string().rfind("Lib.library@" + name + "@", 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<int32_t> numbers;
  VideoSegInfo* info = nullptr;
  if (files.empty() || readClipFile(files.back().c_str(), info) != 0) return numbers;
  numbers.assign(info->frames, info->frames + info->nbFrames);
  deleteVideoSegInfo(info);
  return numbers;
}

// Every free frame taken and written with another picture, as another writer would; given
// back by giveBack.
std::vector<int32_t> takeEveryFreeFrame(int seed) {
  std::vector<int32_t> taken;
  for (int32_t n = getNbFreeFrames(); n > 0; --n) {
    const int32_t f = allocFreeFrame();
    if (f < 0) break;
    taken.push_back(f);
    WriteFrame(f, DeviceFixture::buffer(seed).data());
  }
  return taken;
}
void giveBack(const std::vector<int32_t>& frames) {
  for (int32_t f : frames) decFrameRef(f);
}

// What a close left of clip `name`'s frames, `added` being the clip segment files it added:
// one new file exactly when `pictures` names any, whose frames hold those pictures and are not
// free, and every frame's count (`now`) is `expected` plus one for each time the file names it.
void expectTheNewFile(const std::string& what, const std::string& clips, const std::string& name, size_t added,
                      const std::vector<int>& pictures, std::vector<int32_t> expected,
                      const std::vector<int32_t>& now) {
  EXPECT_EQ(added, pictures.empty() ? 0u : 1u) << what;
  const std::vector<int32_t> listed = pictures.empty() ? std::vector<int32_t>{} : segmentNumbers(clips, name);
  ASSERT_EQ(listed.size(), pictures.size()) << what;
  for (int32_t f : listed) ++expected[size_t(f - FramesDataFrames)];
  EXPECT_EQ(now, expected) << what;
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_GE(getFrameRef(listed[i]), 1) << what << ": frame " << i + 1 << " of the file is free";
    if (getFrameRef(listed[i]) >= 1) {
      EXPECT_TRUE(DeviceFixture::read(listed[i]) == DeviceFixture::picture(pictures[i])) << what << ", frame " << i + 1;
    }
  }
}

// An open clip keeps its frames while the main program lets go of them (the clip deleted
// from the library and the desktop, or held by shields alone): none is handed to another
// writer while the clip is open, its reads give its own pictures, and the close hands the
// frames its clip segment file names to the file and gives the others back. Afterwards every
// frame's count is what it was, less the references the program let go, plus one for each
// time the new file names it.
TEST_F(ClipToolsTest, AnOpenClipKeepsItsFramesWhenTheProgramLetsGo) {
  const struct {
    const char* name;
    const char* mode;
    bool letGo;       // the program lets go of the clip's frame once it is open
    bool shieldOnly;  // before the opening, the frame is held by a shield alone
    std::vector<std::pair<int32_t, int>> writes;  // clip frame, picture
    std::vector<int> pictures;                    // of the new clip segment file; empty: none
  } cases[] = {
      {"read, the clip deleted meanwhile", "r", true, false, {}, {}},
      {"append, the clip deleted meanwhile", "w", true, false, {{2, 5}}, {1, 5}},
      {"overwrite, the clip deleted meanwhile", "w", true, false, {{1, 5}}, {5}},
      {"overwrite and append, the clip deleted meanwhile", "w", true, false, {{2, 5}, {1, 6}, {2, 7}}, {6, 7}},
      {"nothing written, the clip deleted meanwhile", "w", true, false, {}, {}},
      {"read, the clip kept", "r", false, false, {}, {}},
      {"append, the clip kept", "w", false, false, {{2, 5}}, {1, 5}},
      {"append to a frame held by a shield alone", "w", false, true, {{2, 5}}, {1, 5}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "c" + std::to_string(++n);
    clipMgtSaveClipToLibrary(video(name.c_str(), 1, 1, 1000));
    resetDevice(ClipMgtLibraryContext);
    VideoSegInfo* info = nullptr;
    ASSERT_EQ(getVideoSegInfo((lib + "@" + name).c_str(), info), CLIPLIBMGT_OK) << c.name;
    const int32_t own = info->frames[0];
    deleteVideoSegInfo(info);
    const int32_t holders = getFrameRef(own);
    ASSERT_GE(holders, 1) << c.name;
    if (c.shieldOnly) {
      shieldFrame(own);
      for (int32_t h = 0; h < holders; ++h) decFrameRef(own);
    }
    std::vector<int32_t> expected = counts();
    ClipDescriptor d;
    ASSERT_EQ(ClipOpen(&d, (lib + "@" + name).c_str(), c.mode), 0) << c.name;
    if (c.letGo) {
      for (int32_t h = 0; h < holders; ++h) decFrameRef(own);
      expected[size_t(own - FramesDataFrames)] -= holders;
    }

    const std::vector<int32_t> others = takeEveryFreeFrame(9);
    EXPECT_EQ(std::count(others.begin(), others.end(), own), 0) << c.name << ": the open clip's frame handed out";
    std::vector<uint8_t> frame(size_t(d.bytes));
    EXPECT_EQ(ClipReadFrame(&d, 1, frame.data()), 0) << c.name;
    EXPECT_TRUE(frame == picture(1)) << c.name << ": another writer's picture read";
    giveBack(others);

    for (const auto& [at, seed] : c.writes) EXPECT_EQ(ClipWriteFrame(&d, at, picture(seed).data()), 0) << c.name;
    const size_t segments = segmentFiles(name);
    EXPECT_EQ(ClipClose(&d), 0) << c.name;
    ASSERT_NO_FATAL_FAILURE(
        expectTheNewFile(c.name, clips, name, segmentFiles(name) - segments, c.pictures, expected, counts()));

    // The program's references back, so that the desktop lets go of them as it holds them.
    if (c.letGo || c.shieldOnly)
      for (int32_t h = 0; h < holders; ++h) updateFrameRefMap(&own, 1);
  }
}

// A tool's clip keeps its frames while the main program lets go of them (the clip deleted)
// and another writer takes every free frame and writes over it, while the tool waits for its
// peer: the fetch appends to the clip's own frame, which its clip segment file holds; the
// send sends the clip's own pictures. Afterwards every frame's count is what it was, less the
// references the program let go, plus one for each time the new file names it.
TEST_F(ClipToolsTest, AToolKeepsItsClipsFramesWhenTheProgramLetsGoMeanwhile) {
  ASSERT_EQ(tool(CLIPSEND, quoted(lib + "@shot") + " " + quoted("far:" + remote + "/ref.%d")).status, 0);
  const struct {
    const char* name;
    const char* program;
    const char* clip;
    std::string files, range;
    std::vector<int> pictures;  // of the new clip segment file; empty: none
  } cases[] = {
      {"fetch into a clip deleted meanwhile", CLIPFETCH, "dest", "ref.%d", "2 2", {1, 2}},
      {"send of a clip deleted meanwhile", CLIPSEND, "shot", "out.%d", "1 3", {}},
  };
  for (const auto& c : cases) {
    VideoSegInfo* info = nullptr;
    ASSERT_EQ(getVideoSegInfo((lib + "@" + c.clip).c_str(), info), CLIPLIBMGT_OK) << c.name;
    const std::vector<int32_t> own(info->frames, info->frames + info->nbFrames);
    deleteVideoSegInfo(info);
    std::vector<int32_t> holders;
    for (int32_t f : own) holders.push_back(getFrameRef(f));
    std::vector<int32_t> expected = counts();

    // The peer's first connection says it is asked and waits for the word to go on.
    int asked[2], go[2];
    ASSERT_EQ(pipe(asked), 0);
    ASSERT_EQ(pipe(go), 0);
    std::remove((dir.path + "/first").c_str());
    std::ofstream(dir.path + "/peer.sh") << "if mkdir '" << dir.path << "/first' 2>/dev/null; then\n"
                                         << "  echo asked > /dev/fd/" << asked[1] << "\n"
                                         << "  read x < /dev/fd/" << go[0] << "\nfi\nexec sh -c \"$1\"\n";
    const std::string cmd = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' ZELKO_CLIP_NAP=0 FAKE_PEER='" +
                            dir.path + "/peer.sh' PATH='" + bin + ":" + std::getenv("PATH") + "' " + c.program + " " +
                            quoted(lib + "@" + c.clip) + " " + quoted("far:" + remote + "/" + c.files) + " " +
                            c.range + " 2>&1";
    const size_t segments = segmentFiles(c.clip);
    FILE* run = popen(cmd.c_str(), "r");
    ASSERT_NE(run, nullptr) << c.name;
    close(asked[1]);
    char word[7] = {};
    EXPECT_EQ(::read(asked[0], word, 6), 6) << c.name << ": the tool never reached its peer";
    EXPECT_STREQ(word, "asked\n") << c.name;

    // The program lets go; another writer takes every free frame.
    for (size_t i = 0; i < own.size(); ++i)
      for (int32_t h = 0; h < holders[i]; ++h) decFrameRef(own[i]);
    for (size_t i = 0; i < own.size(); ++i) expected[size_t(own[i] - FramesDataFrames)] -= holders[i];
    // It keeps only what it took of the clip's frames, so that the tool has frames to write.
    std::vector<int32_t> kept;
    for (int32_t f : takeEveryFreeFrame(9)) {
      if (std::count(own.begin(), own.end(), f) == 0) {
        decFrameRef(f);
        continue;
      }
      ADD_FAILURE() << c.name << ": the open clip's frame " << f << " handed out";
      kept.push_back(f);
    }
    EXPECT_EQ(::write(go[1], "go\n", 3), 3);
    std::string out;
    char line[256];
    while (std::fgets(line, sizeof line, run)) out += line;
    const int st = pclose(run);
    close(asked[0]);
    close(go[0]);
    close(go[1]);
    giveBack(kept);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << c.name << ": " << out;

    ASSERT_NO_FATAL_FAILURE(
        expectTheNewFile(c.name, clips, c.clip, segmentFiles(c.clip) - segments, c.pictures, expected, counts()));
    if (c.program == std::string(CLIPSEND)) {
      for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(contents(remote + "/out." + std::to_string(n)) == contents(remote + "/ref." + std::to_string(n)))
            << c.name << ": file " << n << " is not the clip's picture";
    }

    // The program's references back, so that the desktop lets go of them as it holds them.
    for (size_t i = 0; i < own.size(); ++i)
      for (int32_t h = 0; h < holders[i]; ++h) updateFrameRefMap(&own[i], 1);
  }
}

// Partition 0 fills the volume, to its last block: its last frame slots lie in the volume's
// last blocks, as many as the volume header has.
class ClipCallsVolumeEndTest : public ClipToolsTest {
 protected:
  static constexpr uint64_t VolumeBytes = uint64_t(8) << 20;
  void openTestVolume() override {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), VolumeBytes, 1, 1), 0);
    VKVolumeHeader h;
    ASSERT_EQ(GetVolumeParameters(&h), 0);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), h.volumeblocks, uint32_t(GetVolumeHeaderDiskBlockSize()), 64,
                               48, 3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
  }
  void TearDown() override {
    if (!getCurrentVolumeManager()) {
      EXPECT_EQ(OpenVolume(device.c_str(), VolumeBytes, 1, 0), 0);
      EXPECT_EQ(OpenPartition(0), 0);
      EXPECT_EQ(initFrameIdMap(FramesTotal), 0);
    }
    ClipToolsTest::TearDown();
  }
  // This process lets go of the volume, as a clip tool has none of its own.
  void leaveVolume() {
    clearDesktop();
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    CloseVolume();
  }
};

// A clip tool opens the volume up to its end, header blocks included, whatever the volume
// file's length then: the main program's frames in the last slot and the one two before it,
// written after the tool opened the volume, are read as written. The file is shorter than
// the blocks after the header, or as long as they are but short of the last slot.
TEST_F(ClipCallsVolumeEndTest, FramesUpToTheVolumesEndAreRead) {
  VKVolumeHeader h;
  VKPartitionTable t;
  ASSERT_EQ(GetVolumeParameters(&h), 0);
  ASSERT_EQ(GetPartitionParameters(0, &t), 0);
  const int32_t last = t.frames - 1;
  const uint64_t lastSlot = t.firstlbn + uint64_t(last) * t.frameblocksize;
  ASSERT_GT(lastSlot, uint64_t(h.volumeblocks)) << "the last slot lies in the volume's last blocks";
  ASSERT_LE(lastSlot + t.frameblocksize, VolumeBytes / FS_BLOCK_SIZE);
  const size_t slotBytes = size_t(t.frameblocksize) * FS_BLOCK_SIZE;

  // The clip "end" of the last frame and the one two before it, taken as new frames are: the
  // frames handed out before them are given back.
  auto* end = new DatedSource;
  ClipRecord* rec = end->allocateClip(2, 2, -1, 1);
  for (int i = 0; i < 2; ++i) {
    int32_t f = allocFreeFrame();
    for (int32_t n = 0; f >= 0 && f != last - 2 + 2 * i && n < t.frames; ++n, f = allocFreeFrame()) decFrameRef(f);
    ASSERT_EQ(f, last - 2 + 2 * i);
    rec->Frame[i].No = f;
  }
  end->rename("end");
  end->setDate(1000);
  clipMgtSaveClipToLibrary(end);
  resetDevice(ClipMgtLibraryContext);
  leaveVolume();
  struct stat st;
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  const off_t written = st.st_size;
  ASSERT_LT(uint64_t(written), uint64_t(h.volumeblocks) * FS_BLOCK_SIZE);

  const off_t lengths[] = {written, off_t(h.volumeblocks + 1) * FS_BLOCK_SIZE};
  for (size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE("volume file of " + std::to_string(lengths[row]) + " bytes");
    // The last row's frames are gone, and the file is as long as the row asks.
    ASSERT_EQ(truncate(device.c_str(), lengths[row]), 0);
    const int seed = 20 + 2 * int(row);
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    const pid_t p = fork();
    if (p == 0) {
      // The main program: opens the volume, its map counted from the clip files, and once the
      // tool has opened it too, writes the two frames.
      char c = 0;
      SetPartitionRefCounter(initPartitionFrameRefMap);
      int r = OpenVolume(device.c_str(), VolumeBytes, 1, 0) == 0 && OpenPartition(0) == 0 ? 0 : 1;
      if (::write(up[1], "r", 1) != 1 || ::read(down[0], &c, 1) != 1) _exit(2);
      for (int i = 0; r == 0 && i < 2; ++i) {
        std::vector<uint8_t> slot(slotBytes, 0);
        const std::vector<uint8_t> pixels = picture(seed + i);
        std::copy(pixels.begin(), pixels.end(), slot.begin());
        // A frame is written while its writer holds it.
        incFrameRef(last - 2 + 2 * i);
        if (WriteVideoFrame(slot.data(), last - 2 + 2 * i, 0, nullptr) != 0) r = 3;
        decFrameRef(last - 2 + 2 * i);
      }
      if (::write(up[1], "w", 1) != 1 || ::read(down[0], &c, 1) != 1) _exit(2);
      CloseVolume();
      _exit(r);
    }
    close(up[1]);
    close(down[0]);
    char c = 0;
    EXPECT_EQ(::read(up[0], &c, 1), 1);
    ClipDescriptor d;
    const int opened = ClipOpen(&d, (lib + "@end").c_str(), "r");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(::write(down[1], "o", 1), 1);
    EXPECT_EQ(::read(up[0], &c, 1), 1);
    std::vector<uint8_t> frame(picture(0).size());
    for (int32_t n = 1; opened == 0 && n <= 2; ++n) {
      EXPECT_EQ(ClipReadFrame(&d, n, frame.data()), 0) << "frame " << last - 4 + 2 * n;
      EXPECT_TRUE(frame == picture(seed + n - 1)) << "frame " << last - 4 + 2 * n;
    }
    if (opened == 0) {
      EXPECT_EQ(ClipClose(&d), 0);
    }
    EXPECT_EQ(::write(down[1], "q", 1), 1);
    close(up[0]);
    close(down[1]);
    int status = 0;
    waitpid(p, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
