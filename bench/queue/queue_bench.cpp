// How the package queue's cost grows: N random package paths (some repeated in another
// letter case) added to a TSortedTextList, in one AddUnique batch as Add folder does, and
// one at a time with IndexOf + Add as Add package(s) may. Prints the times for 10,000 and
// 100,000 paths and their ratio next to what N log N growth predicts.

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/sorted_list.h"

namespace {

std::vector<std::string> MakePaths(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    const char* shelves[] = {"Fiction", "Poetry", "Reference", "Children", "History", "Science"};
    std::vector<std::string> paths;
    paths.reserve(n);
    while (paths.size() < n) {
        if (!paths.empty() && rng() % 20 == 0) {
            // About 5%: a path already given, in another letter case.
            std::string dup = paths[rng() % paths.size()];
            for (char& c : dup)
                if (rng() % 3 == 0)
                    c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                              ? std::tolower(static_cast<unsigned char>(c))
                                              : std::toupper(static_cast<unsigned char>(c)));
            paths.push_back(dup);
            continue;
        }
        char title[16];
        for (int i = 0; i < 12; ++i)
            title[i] = static_cast<char>('a' + rng() % 26);
        title[12] = '\0';
        char buf[128];
        std::snprintf(buf, sizeof buf, "/home/reader/Library/%s/Author%04u/%s-%05u.opf",
                      shelves[rng() % 6], static_cast<unsigned>(rng() % 5000), title,
                      static_cast<unsigned>(rng() % 100000));
        paths.emplace_back(buf);
    }
    std::shuffle(paths.begin(), paths.end(), rng);
    return paths;
}

struct Times {
    double batch, single;
    int count;
};

// The one-by-one way takes seconds at 100,000, so it gets fewer repetitions.
Times Measure(size_t n, int batchReps, int singleReps) {
    std::vector<double> batch, single;
    int count = 0;
    for (int r = 0; r < std::max(batchReps, singleReps); ++r) {
        const auto paths = MakePaths(n, 1000u + static_cast<unsigned>(r));
        TSortedTextList a, b;
        if (r < batchReps) {
            batch.push_back(Seconds([&] { a.AddUnique(paths); }));
            count = a.Count();
        }
        if (r < singleReps) {
            single.push_back(Seconds([&] {
                for (const auto& p : paths)
                    if (b.IndexOf(p) < 0)
                        b.Add(p);
            }));
            if (r < batchReps && a.Count() != b.Count())
                std::fprintf(stderr, "count mismatch: %d vs %d\n", a.Count(), b.Count());
        }
    }
    return {Median(batch), Median(single), count};
}

} // namespace

int main() {
    std::setlocale(LC_ALL, ""); // the window sorts under the user's locale too
    const size_t small = 10000, large = 100000;
    const Times s = Measure(small, 15, 5), l = Measure(large, 7, 1);
    const double expected = (large * std::log(double(large))) / (small * std::log(double(small)));
    std::printf("%-28s %12s %12s %8s\n", "", "N=10,000", "N=100,000", "ratio");
    std::printf("%-28s %10.1f ms %10.1f ms %8.1f\n", "AddUnique (one batch)", s.batch * 1e3,
                l.batch * 1e3, l.batch / s.batch);
    std::printf("%-28s %10.1f ms %10.1f ms %8.1f\n", "IndexOf + Add (one by one)", s.single * 1e3,
                l.single * 1e3, l.single / s.single);
    std::printf("N log N predicts a ratio of %.1f; N squared would give 100.\n", expected);
    std::printf("distinct paths kept: %d and %d\n", s.count, l.count);
    return 0;
}
