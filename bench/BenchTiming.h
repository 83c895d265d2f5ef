#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Wall time of one call, in seconds.
template <class F> double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The middle value: one slow run on a shared machine does not move it.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
