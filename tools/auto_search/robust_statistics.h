// The median and the robust spread that the analysis judges its evidence
// by: a few wild values (an edge, a passer-by, a clipped spot) move
// neither.
#pragma once

#include <algorithm>
#include <vector>

// A gaussian's standard deviation over its median absolute deviation.
inline constexpr double kMadToSigma = 1.4826;

// The median (the upper one of an even count) of the values, reordering
// them; 0 of none.
template <class T>
T MedianOf(std::vector<T>& values) {
    if (values.empty()) return T(0);
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
