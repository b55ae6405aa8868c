// Golden outputs: every entry point of the library on a fixed set of seeded inputs,
// each entry's whole transcript (results, Java arrays afterwards, log lines, exceptions)
// reduced to one FNV-1a 64 hash. The same hashes on every architecture and compiler
// show that the library computes the same bits everywhere.
//
//   golden_hashes                 prints "name hash" lines ("name absent" for entry
//                                 points this build lacks)
//   golden_hashes --check FILE    compares with the pinned hashes in FILE, naming the
//                                 vector target it ran (BMPJNI_TARGET chooses it)
//   golden_hashes --write FILE    rewrites FILE from this build (keeping the lines of
//                                 entry points this build lacks)
//   golden_hashes --seeds N       prints the hashes over N seeds per JNI method (N / 2 per
//                                 plain function) instead of the pinned set's 16 and 8: a
//                                 wider net for comparing two builds with each other
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "entry_points.h"
#include "simd/targets.h"

namespace {

constexpr int kJniSeeds = 16;
constexpr int kPlainSeeds = 8;

struct Line {
  std::string name;
  bool present;
  std::string hash;
};

std::vector<Line> compute(int jniSeeds = kJniSeeds, int plainSeeds = kPlainSeeds) {
  std::vector<Line> lines;
  for (const robust::EntryPoint& e : robust::entryPoints()) {
    if (!e.present) {
      lines.push_back({e.name, false, ""});
      continue;
    }
    robust::Transcript t;
    const int seeds = e.isJni ? jniSeeds : plainSeeds;
    for (int s = 0; s < seeds; ++s) e.run(uint64_t(s), t);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, t.hash());
    lines.push_back({e.name, true, hex});
  }
  return lines;
}

std::map<std::string, std::string> readPinned(const char* path, std::vector<std::string>* order) {
  std::map<std::string, std::string> pinned;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    if (fields >> name >> hash) {
      if (!pinned.count(name) && order) order->push_back(name);
      pinned[name] = hash;
    }
  }
  return pinned;
}

int check(const char* path) {
  std::ifstream probe(path);
  if (!probe) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  const auto pinned = readPinned(path, nullptr);
  std::printf("target   %s\n", bmp::simd::targetName(bmp::simd::activeTarget()));
  int agree = 0, differ = 0, missing = 0, skipped = 0;
  for (const Line& l : compute()) {
    auto it = pinned.find(l.name);
    if (!l.present) {
      std::printf("skip     %-26s not in this build of the library\n", l.name.c_str());
      ++skipped;
    } else if (it == pinned.end()) {
      std::printf("MISSING  %-26s %s: not pinned; if its output is right, run "
                  "golden_hashes --write %s\n", l.name.c_str(), l.hash.c_str(), path);
      ++missing;
    } else if (it->second != l.hash) {
      std::printf("DIFFER   %-26s %s, pinned %s\n", l.name.c_str(), l.hash.c_str(), it->second.c_str());
      ++differ;
    } else {
      std::printf("ok       %-26s %s\n", l.name.c_str(), l.hash.c_str());
      ++agree;
    }
  }
  std::printf("golden hashes: %d agree, %d differ, %d not pinned, %d skipped (absent)\n", agree, differ,
              missing, skipped);
  if (differ != 0) {
    std::printf("an output changed: if the change is intended, rerun golden_hashes --write %s "
                "and say why in the commit\n", path);
  }
  return differ == 0 && missing == 0 ? 0 : 1;
}

int write(const char* path) {
  std::vector<std::string> order;
  auto pinned = readPinned(path, &order);
  std::ofstream out(path);
  out << "# FNV-1a 64 of every entry point's outputs on the seeded inputs of golden_hashes.\n"
         "# The same on every architecture; regenerate with: golden_hashes --write FILE\n";
  int written = 0;
  for (const Line& l : compute()) {
    if (l.present) {
      out << l.name << ' ' << l.hash << '\n';
      ++written;
    } else if (pinned.count(l.name)) {
      out << l.name << ' ' << pinned[l.name] << '\n';
    }
  }
  std::printf("wrote %d hashes to %s\n", written, path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return write(argv[2]);
  int jniSeeds = kJniSeeds, plainSeeds = kPlainSeeds;
  if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0 && std::atoi(argv[2]) > 0) {
    jniSeeds = std::atoi(argv[2]);
    plainSeeds = jniSeeds / 2 > 0 ? jniSeeds / 2 : 1;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: golden_hashes [--check FILE | --write FILE | --seeds N]\n");
    return 2;
  }
  for (const Line& l : compute(jniSeeds, plainSeeds)) std::printf("%s %s\n", l.name.c_str(), l.present ? l.hash.c_str() : "absent");
  return 0;
}
