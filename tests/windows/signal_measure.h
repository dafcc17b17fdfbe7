// Measurements of rendered output: frequency and peak.
#pragma once

#include <math.h>
#include <stddef.h>

#include <vector>

namespace kvwin {

// Frequency in Hz of y[from, to) from its rising zero crossings, each placed
// between two samples by linear interpolation; 0 with fewer than two.
inline double frequencyOf(const std::vector<float>& y, size_t from, size_t to, double rate) {
  double first = -1.0, last = -1.0;
  long crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    const double a = y[i - 1], b = y[i];
    if (a < 0.0 && b >= 0.0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : static_cast<double>(crossings - 1) * rate / (last - first);
}

// Largest magnitude of n samples.
inline float peakOf(const float* y, size_t n) {
  float peak = 0.0f;
  for (size_t i = 0; i < n; ++i) peak = fabsf(y[i]) > peak ? fabsf(y[i]) : peak;
  return peak;
}

}  // namespace kvwin
