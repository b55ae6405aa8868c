// Which vector target the library runs, as a separate process sees it (BMPJNI_TARGET is
// read once per process, so each choice needs a process of its own):
//
//   target_probe                 prints the active and the best target and every
//                                target with whether it is compiled in and runs here
//   target_probe --runs NAME     exit 0 when NAME runs here, 77 (a skipped test) when not
//   target_probe --expect NAME   checks that the active target is NAME ("best": the best
//                                target) and that changing BMPJNI_TARGET afterwards
//                                changes nothing
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simd/targets.h"

namespace {

using bmp::simd::Target;

constexpr int kSkipped = 77;

int list() {
  std::printf("active target %s, best target %s\n", bmp::simd::targetName(bmp::simd::activeTarget()),
              bmp::simd::targetName(bmp::simd::bestTarget()));
  for (int i = 0; i < bmp::simd::kTargetCount; ++i) {
    const Target t = Target(i);
    std::printf("  %-9s %s\n", bmp::simd::targetName(t),
                bmp::simd::targetRuns(t)       ? "runs here"
                : bmp::simd::targetCompiled(t) ? "compiled in, not run by this processor"
                                               : "not compiled in");
  }
  return 0;
}

int runs(const char* name) {
  Target t;
  if (!bmp::simd::parseTarget(name, &t)) {
    std::fprintf(stderr, "unknown target %s\n", name);
    return 2;
  }
  if (bmp::simd::targetRuns(t)) return 0;
  std::printf("%s: %s\n", bmp::simd::targetName(t),
              bmp::simd::targetCompiled(t) ? "compiled in, not run by this processor" : "not compiled in");
  return kSkipped;
}

int expect(const char* name) {
  Target wanted;
  if (std::strcmp(name, "best") == 0) {
    wanted = bmp::simd::bestTarget();
  } else if (!bmp::simd::parseTarget(name, &wanted)) {
    std::fprintf(stderr, "unknown target %s\n", name);
    return 2;
  } else if (!bmp::simd::targetRuns(wanted)) {
    return runs(name);
  }
  const char* env = std::getenv("BMPJNI_TARGET");
  const Target first = bmp::simd::activeTarget();
  std::printf("BMPJNI_TARGET=%s%s%s: active target %s, expected %s\n", env ? "\"" : "", env ? env : "(unset)",
              env ? "\"" : "", bmp::simd::targetName(first), bmp::simd::targetName(wanted));
  // The choice is made once per process: a later change of the variable must not move it.
  setenv("BMPJNI_TARGET", first == Target::Reference ? "SCALAR" : "reference", 1);
  const Target later = bmp::simd::activeTarget();
  if (later != first) {
    std::printf("the active target moved to %s after BMPJNI_TARGET changed\n", bmp::simd::targetName(later));
    return 1;
  }
  return first == wanted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return list();
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) return runs(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--expect") == 0) return expect(argv[2]);
  std::fprintf(stderr, "usage: target_probe [--runs NAME | --expect NAME|best]\n");
  return 2;
}
