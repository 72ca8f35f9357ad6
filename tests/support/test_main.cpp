// The main of the tests that walk a path list: applies ZEPHO_CPU_MASK (a
// name it does not know ends the run), says what the CPU has, and at the
// end lists per path list the paths that ran and those skipped, with why:
//   [ paths    ] BlendPaths ran: c sse2 avx2
//   [ paths    ] BlendPaths skipped: avx512 (this CPU has no avx512)
// tools/test.sh collects these lines from every build.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cpu/cpu_features.h"
#include "cpu/feature_names.h"

namespace {
// In the order the tests ran, which is the list's.
struct ListOutcome {
    std::string list;
    std::vector<std::string> ran;
    std::vector<std::pair<std::string, std::string>> skipped;  // path, why
    bool Ran(const std::string& path) const { return std::find(ran.begin(), ran.end(), path) != ran.end(); }
};

bool Listed(const std::vector<std::pair<std::string, std::string>>& skipped, const std::string& path) {
    return std::any_of(skipped.begin(), skipped.end(), [&](const auto& s) { return s.first == path; });
}

class PathSummary : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override {
        // "BlendPaths/BlendKernelTest" and "Case/avx2": list and path.
        const std::string suite = info.test_suite_name(), name = info.name();
        const std::size_t list_end = suite.find("Paths/"), path_start = name.rfind('/');
        if (list_end == std::string::npos || path_start == std::string::npos) return;
        ListOutcome& outcome = Outcome(suite.substr(0, list_end + 5));
        const std::string path = name.substr(path_start + 1);
        const ::testing::TestResult& result = *info.result();
        if (!result.Skipped()) {
            if (!outcome.Ran(path)) outcome.ran.push_back(path);
            return;
        }
        for (int i = 0; i < result.total_part_count(); ++i)
            if (result.GetTestPartResult(i).skipped() && !Listed(outcome.skipped, path))
                outcome.skipped.push_back({path, result.GetTestPartResult(i).message()});
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        for (const ListOutcome& outcome : lists_) {
            std::string ran;
            for (const std::string& path : outcome.ran) ran += " " + path;
            std::printf("[ paths    ] %s ran:%s\n", outcome.list.c_str(), ran.empty() ? " none" : ran.c_str());
            for (const auto& [path, why] : outcome.skipped)
                if (!outcome.Ran(path))
                    std::printf("[ paths    ] %s skipped: %s (%s)\n", outcome.list.c_str(), path.c_str(), why.c_str());
        }
        std::fflush(stdout);
    }

private:
    ListOutcome& Outcome(const std::string& list) {
        for (ListOutcome& outcome : lists_)
            if (outcome.list == list) return outcome;
        lists_.push_back({list, {}, {}});
        return lists_.back();
    }
    std::vector<ListOutcome> lists_;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!ApplyCpuMaskFromEnvironment(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::printf("[ cpu      ] this CPU: %s; used: %s\n", CpuFeatureNames(DetectedCpuFeatures()).c_str(),
                CpuFeatureNames(CpuFeatures()).c_str());
    ::testing::UnitTest::GetInstance()->listeners().Append(new PathSummary);
    return RUN_ALL_TESTS();
}
