// The clip tools run as programs against clips of a real clip library on this process's
// volume: the library "Lib" with the clips "shot" (3 frames) and "dest" (1 frame) of 64 x 48 x
// 3 pictures, the marker that leads libvexa to the volume, a stand-in for ssh that runs the
// remote command here (or a scripted peer), and the retry pause let pass at once.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../cliplib/manager_fixture.h"
#include "base/neighbours.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/clipMgtContext.h"
#include "cliplib/clipSeg.h"
#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "zevezazave/sharedArena.h"

inline std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// The stop signals (interrupt, termination, hangup) at their default action while it lives,
// as a terminal leaves them for the programs it starts: a test runner that ignores them would
// pass that on to the tools.
class DefaultStopSignals {
 public:
  DefaultStopSignals() {
    for (size_t i = 0; i < 3; ++i) {
      struct sigaction d = {};
      d.sa_handler = SIG_DFL;
      sigemptyset(&d.sa_mask);
      sigaction(Signals[i], &d, &saved[i]);
    }
  }
  ~DefaultStopSignals() {
    for (size_t i = 0; i < 3; ++i) sigaction(Signals[i], &saved[i], nullptr);
  }
  DefaultStopSignals(const DefaultStopSignals&) = delete;
  DefaultStopSignals& operator=(const DefaultStopSignals&) = delete;
  static constexpr int Signals[3] = {SIGINT, SIGTERM, SIGHUP};

 private:
  struct sigaction saved[3];
};

class ClipToolsTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());
    BaseNeighbours.VideoStandard = &standard;
    std::ofstream(dir.path + "/.zevezazave") << device << "\n";
    remote = dir.path + "/remote";
    mkdir(remote.c_str(), 0700);
    bin = dir.path + "/bin";
    mkdir(bin.c_str(), 0700);
    // ssh -o BatchMode=yes -- host command: the command runs here through the shell, as the
    // remote host's login shell runs it, or goes to a scripted peer (whose complaints about
    // a pipe the tool closed are not the tool's).
    std::ofstream(bin + "/ssh") << "#!/bin/sh\n"
                                   "[ \"$1\" = -o ] && shift 2\n"
                                   "[ \"$1\" = -- ] && shift\n"
                                   "printf '%s|%s\\n' \"$1\" \"$2\" >> \"" << dir.path << "/ssh.log\"\n"
                                   "shift\n"
                                   "if [ -n \"$FAKE_PEER\" ]; then exec sh \"$FAKE_PEER\" \"$1\" 2>/dev/null; fi\n"
                                   "exec sh -c \"$1\"\n";
    chmod((bin + "/ssh").c_str(), 0700);

    clipMgtInit(2);
    clipMgtAddLibrary("Lib");
    shot = video("shot", 3, 1, 1000);
    clipMgtSaveClipToLibrary(shot);
    clipMgtSaveClipToLibrary(video("dest", 1, 1, 1000));
    resetDevice(ClipMgtLibraryContext);
    lib = clips + "/Lib.library";
  }
  void TearDown() override {
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    clearDesktop();
    if (ClipMgtClipServer) ClipMgtClipServer->unregisterAll();
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    BaseNeighbours.VideoStandard = nullptr;
    ManagerFixture::TearDown();
  }

  // The tool with its arguments, the peer script (none: OpenSSH's scp) and standard input
  // from `input` (none: empty).
  ToolRun tool(const char* program, const std::string& args, const std::string& peer = "",
           const std::string& path = "") {
    std::string env = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' ZELKO_CLIP_NAP=0 PATH='" +
                      (path.empty() ? bin + ":" + std::getenv("PATH") : path) + "' " + extraEnv;
    if (!peer.empty()) {
      std::ofstream(dir.path + "/peer.sh") << peer;
      env += "FAKE_PEER='" + dir.path + "/peer.sh' ";
    }
    const std::string out = dir.path + "/out", err = dir.path + "/err";
    const int st = system((env + program + " " + args + " >'" + out + "' 2>'" + err + "' </dev/null").c_str());
    ToolRun r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = contents(out);
    r.err = contents(err);
    return r;
  }
  // The clip segment files of the library's clip `name` (its file name part).
  size_t segmentFiles(const std::string& name) const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(clips))
      n += e.path().filename().string().rfind("Lib.library@" + name + "@", 0) == 0;
    return n;
  }
  // The frames of the newest clip segment file of clip `name`, read from the volume.
  std::vector<std::vector<uint8_t>> segmentFrames(const std::string& name) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(clips))
      if (e.path().filename().string().rfind("Lib.library@" + name + "@", 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> frames;
    if (files.empty()) return frames;
    VideoSegInfo* info = nullptr;
    EXPECT_EQ(readClipFile(files.back().c_str(), info), 0);
    for (int32_t i = 0; info && i < info->nbFrames; ++i) {
      std::vector<uint8_t> f(ioSize());
      EXPECT_EQ(ReadVideoFrame(f.data(), info->frames[i]), 0);
      f.resize(size_t(FrameByteSize));
      frames.push_back(f);
    }
    deleteVideoSegInfo(info);
    return frames;
  }
  std::string quoted(const std::string& s) const { return "'" + s + "'"; }

  int32_t standard = 0;
  std::string remote, bin, lib;
  std::string extraEnv;  // more "NAME='value' " settings for the tools
  MoVSource* shot = nullptr;
};
