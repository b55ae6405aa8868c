// Calls from many threads at once, each on its own arrays and its own fake VM, give
// exactly what the same calls give one after another: the library keeps no state
// between calls and shares nothing between threads. scripts/tsan-test.sh runs it under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "entry_points.h"

namespace {

constexpr int kThreads = 8;
constexpr int kSeeds = 4;
constexpr int kRounds = 16;

TEST(Concurrency, ParallelCallsGiveTheSequentialResults) {
  const auto& entries = robust::entryPoints();
  std::vector<std::vector<uint8_t>> expected(entries.size() * kSeeds);
  for (size_t e = 0; e < entries.size(); ++e) {
    if (!entries[e].present) continue;
    for (int s = 0; s < kSeeds; ++s) {
      robust::Transcript t;
      entries[e].run(uint64_t(s), t);
      expected[e * kSeeds + size_t(s)] = t.data();
    }
  }

  // Each thread walks all entry points from its own starting point, so that different
  // methods run side by side; mismatches are collected and reported after the join.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int th = 0; th < kThreads; ++th) {
    threads.emplace_back([&, th] {
      // All threads start together, so that the calls overlap.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      const size_t total = expected.size();
      for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < total; ++k) {
          const size_t i = (k + size_t(th) * 7) % total;
          const robust::EntryPoint& entry = entries[i / kSeeds];
          if (!entry.present) continue;
          robust::Transcript t;
          entry.run(uint64_t(i % kSeeds), t);
          if (t.data() != expected[i])
            mismatches[size_t(th)].push_back(std::string(entry.name) + " seed " + std::to_string(i % kSeeds));
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  int present = 0;
  for (const auto& e : entries) present += e.present;
  EXPECT_GT(present, 0);
  for (int th = 0; th < kThreads; ++th)
    for (const std::string& m : mismatches[size_t(th)]) ADD_FAILURE() << "thread " << th << ": " << m;
}

}  // namespace
