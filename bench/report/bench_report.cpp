// bench_report [N] [DIR]: a synthetic report of N packages (default 50,000) as the JSON file
// a run writes, then its page written from it as `--merge-reports OUT.html` does (read, parse,
// write), three times; prints the median time and the page's size. The page and the JSON
// stay in DIR (default: a temporary folder, removed) for render_time.sh.
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench/BenchTiming.h"
#include "core/html_report.h"
#include "core/json_report.h"
#include "core/text_lines.h"

namespace {

// About the mix of a bulk run over a large archive: most books publish with a few
// accessibility findings, a quarter fail against a few dozen rules, a few are not read.
RunReport Synthetic(size_t n) {
    std::mt19937 random(42);
    const auto pick = [&random](int k) {
        return static_cast<int>(random() % static_cast<unsigned>(k));
    };
    RunReport report;
    report.state = "finished";
    report.started = "2026-12-17T09:30:00Z";
    report.seconds = 3600;
    report.records.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        PackageRecord r;
        r.path = "/archive/publisher-" + std::to_string(i % 40) + "/series-" +
                 std::to_string(i % 700) + "/book-" + std::to_string(i) + "/OEBPS/content.opf";
        r.seconds = 0.2 + pick(4000) / 1000.0 * (pick(10) == 0 ? 5 : 1);
        const int kind = pick(100);
        std::vector<ProblemLine> a11y, problems;
        for (int k = pick(4); k > 0; --k)
            a11y.push_back(
                {r.path, 10 + k, "warning", "accessibility-rule-" + std::to_string(pick(12)), "m"});
        problems = a11y;
        if (kind < 25) {
            r.outcome = "failed";
            r.status = "[ERROR_FAMILY_" + std::to_string(pick(8)) + "]";
            r.failureLog = "/home/ann/folvane/book-" + std::to_string(i) + ".err";
            for (int k = 1 + pick(5); k > 0; --k)
                problems.push_back({r.path, k, "error", "family-rule-" + std::to_string(pick(60)),
                                    "a problem line of ordinary length for the test"});
        } else if (kind < 28) {
            r.outcome = "not read";
            r.failureLog = "/home/ann/folvane/book-" + std::to_string(i) + ".err";
            r.seconds = 0;
            report.records.push_back(std::move(r));
            continue;
        } else if (kind < 30) {
            r.outcome = "up to date";
            r.seconds = 0;
            report.records.push_back(std::move(r));
            continue;
        } else {
            r.outcome = "published";
            r.status = "[ERROR_NONE]";
        }
        r.accessibility = std::move(a11y);
        r.problems = std::move(problems);
        report.records.push_back(std::move(r));
    }
    return report;
}

} // namespace

int main(int argc, char** argv) {
    const size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    namespace fs = std::filesystem;
    const bool keep = argc > 2;
    const fs::path dir =
        keep ? fs::path(argv[2]) : fs::temp_directory_path() / "folvane-bench-report";
    fs::create_directories(dir);
    const std::string json = (dir / "report.json").string();
    const std::string page = (dir / "report.html").string();
    SaveBytes(json, WriteJsonDocument(ReportToJson(Synthetic(n))));
    std::vector<double> times, cpu;
    for (int round = 0; round < 3; ++round) {
        // The processor time too: on a shared machine the wall time says more about the others.
        const std::clock_t c0 = std::clock();
        times.push_back(Seconds([&] {
            std::string error;
            std::ifstream in(json, std::ios::binary);
            const auto doc = ParseJson(std::string(std::istreambuf_iterator<char>(in), {}), error);
            if (!doc) {
                std::fprintf(stderr, "bench_report: %s\n", error.c_str());
                std::exit(2);
            }
            WriteHtmlReport(page, *doc, {});
        }));
        cpu.push_back(static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    std::printf("%zu packages: report %.1f MB, page written in %.3f s (processor %.3f s; "
                "medians of 3; target: under 2 s), page %.1f MB\n",
                n, static_cast<double>(fs::file_size(json)) / 1e6, Median(times), Median(cpu),
                static_cast<double>(fs::file_size(page)) / 1e6);
    if (keep)
        std::printf("page: %s\n", page.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
