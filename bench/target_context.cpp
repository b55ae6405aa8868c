// Names in the benchmark's context (its header and its JSON output) the vector target
// the library's methods run on, and what BMPJNI_TARGET asked for.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "simd/targets.h"

namespace {

int addTargetContext() {
  const char* asked = std::getenv("BMPJNI_TARGET");
  benchmark::AddCustomContext("active vector target", bmp::simd::targetName(bmp::simd::activeTarget()));
  benchmark::AddCustomContext("best vector target", bmp::simd::targetName(bmp::simd::bestTarget()));
  benchmark::AddCustomContext("BMPJNI_TARGET", asked ? std::string("\"") + asked + "\"" : "unset");
  return 0;
}

const int added = addTargetContext();

}  // namespace
