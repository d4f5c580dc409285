// The median of a benchmark's repeated timings, the figure every benchmark reports.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

// The middle value, or the mean of the two middle ones for an even count; v must not be empty.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t half = v.size() / 2;
  return v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}

}  // namespace bench
