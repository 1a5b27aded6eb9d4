// zelko-decksim sony [pal|ntsc]: a simulated 9-pin deck on a pseudo-terminal; prints the
// terminal to name as the port of a "Vtr SONY" line, then every message both ways.
// zelko-decksim wsd: a simulated network recorder on the login port of a loopback address
// (a privileged bind); prints the address to name as the host of a "Vtr WSD" line, then
// every line it receives.
// zelko-decksim vlan [pal|ntsc] [version]: a simulated V-LAN controller (version in
// hundredths, 306 unless given) on a pseudo-terminal; prints the terminal to name as the
// port of a "Vtr VLAN" line, then every line it receives. All run until interrupted.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vtr/sony_deck.h"
#include "tests/vtr/vlan_controller.h"
#include "tests/vtr/wsd_recorder.h"

namespace {

std::atomic<bool> stopping{false};
void onSignal(int) { stopping = true; }

int runSony(int standard) {
  SimSonyDeck deck(standard);
  if (deck.path().empty()) {
    std::fprintf(stderr, "zelko-decksim: no pseudo-terminal\n");
    return 1;
  }
  std::printf("%s\n", deck.path().c_str());
  std::fflush(stdout);
  size_t shown = 0;
  while (!stopping) {
    usleep(100000);
    std::vector<SimSonyDeck::Message> log = deck.log();
    if (log.size() < shown) shown = 0;
    for (; shown < log.size(); ++shown) {
      std::printf("%s", log[shown].fromDriver ? "<" : ">");
      for (uint8_t b : log[shown].bytes) std::printf(" %02X", b);
      std::printf("\n");
    }
    if (deck.log().size() > 10000) deck.clearLog(), shown = 0;
    std::fflush(stdout);
  }
  return 0;
}

int runWsd() {
  SimWsdRecorder recorder(513);  // the login port zelko asks its host for
  if (!recorder.listening()) {
    std::fprintf(stderr, "zelko-decksim: cannot listen on the login port of %s\n", recorder.host().c_str());
    return 1;
  }
  std::printf("%s\n", recorder.host().c_str());
  std::fflush(stdout);
  size_t shown = 0;
  while (!stopping) {
    usleep(100000);
    std::vector<std::string> lines = recorder.lines();
    for (; shown < lines.size(); ++shown) std::printf("%s\n", lines[shown].c_str());
    std::fflush(stdout);
  }
  return 0;
}

int runVlan(char standard, int version) {
  SimVlanController controller(version, standard);
  if (controller.path().empty()) {
    std::fprintf(stderr, "zelko-decksim: no pseudo-terminal\n");
    return 1;
  }
  std::printf("%s\n", controller.path().c_str());
  std::fflush(stdout);
  while (!stopping) {
    usleep(100000);
    std::vector<std::string> lines = controller.lines();
    controller.clearLines();
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGINT, onSignal);
  signal(SIGTERM, onSignal);
  if (argc >= 2 && std::strcmp(argv[1], "sony") == 0)
    return runSony(argc >= 3 && std::strcmp(argv[2], "ntsc") == 0 ? 1 : 0);
  if (argc >= 2 && std::strcmp(argv[1], "wsd") == 0) return runWsd();
  if (argc >= 2 && std::strcmp(argv[1], "vlan") == 0)
    return runVlan(argc >= 3 && std::strcmp(argv[2], "ntsc") == 0 ? 'N' : 'P',
                   argc >= 4 ? std::atoi(argv[3]) : 306);
  std::fprintf(stderr, "usage: zelko-decksim sony [pal|ntsc] | wsd | vlan [pal|ntsc] [version]\n");
  return 2;
}
