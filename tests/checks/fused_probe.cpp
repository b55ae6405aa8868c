// Compiled with contraction on, so that the instruction check has fused multiply-adds to
// find: the proof that it would see them in the library.
extern "C" double fusedProbe(double a, double b, double c) { return a * b + c; }
extern "C" void fusedProbeLoop(float* x, const float* y, int n) {
  for (int i = 0; i < n; ++i) x[i] = x[i] * y[i] + x[i];
}
