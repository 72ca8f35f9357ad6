#include "tools/auto_search/frame_plan.h"

#include <algorithm>
#include <cmath>

#include "tools/auto_search/luma_blocks.h"

namespace {
// Frames looked at: the first kHeadFrames, then runs of kRunFrames
// consecutive frames spread evenly over the clip (so that motion is seen
// frame to frame everywhere), at most kMaxFrames in all and within
// kMemoryBudget bytes of reductions. Of them, at most kLearnFrames keep
// their 4-line rows and are learnt from: the first kLearnHead, then whole
// runs spread evenly. In a frame wider than kLearnWidth fewer, as many as
// kLearnFrames × kLearnWidth columns (at least kLeastLearnt frames): the
// work of learning grows with the columns, and a wide frame's bands are
// high, each of its columns averaged over as many more lines (10 frames at
// 1080p).
constexpr int kRunFrames = 4;
constexpr int kMaxFrames = 96;
constexpr int kLearnFrames = 32;
constexpr int kLearnWidth = 640;
constexpr int kLeastLearnt = 8;
constexpr int kLearnHead = 8;
constexpr double kMemoryBudget = 64.0 * 1024 * 1024;

// Frames first .. first + count − 1 of a run, cut at `end`.
void AddRun(std::vector<int>& to, int first, int count, int end) {
    for (int f = first; f < std::min(first + count, end); ++f)
        if (to.empty() || f > to.back()) to.push_back(f);
}

// The frames to look at, `count` of `available`: the head, then runs spread
// evenly, the last run ending at the last frame.
std::vector<int> PlanWanted(int available, int count) {
    std::vector<int> wanted;
    const int head = std::min(count, kHeadFrames);
    AddRun(wanted, 0, head, available);
    const int runs = (count - head) / kRunFrames;
    for (int i = 0; i < runs; ++i) {
        const int end = head + int(std::lround(double(i + 1) * (available - head) / runs));
        AddRun(wanted, std::max(head, end - kRunFrames), kRunFrames, available);
    }
    return wanted;
}

// The frames learnt from, `count` of the wanted: the head's first, then
// whole runs spread evenly over the rest.
std::vector<int> PlanLearnt(const std::vector<int>& wanted, int count) {
    if (int(wanted.size()) <= count) return wanted;
    std::vector<int> learnt(wanted.begin(), wanted.begin() + std::min(count, kLearnHead));
    const std::vector<int> rest(wanted.begin() + kLearnHead, wanted.end());
    const int runs = (count - int(learnt.size())) / kRunFrames;
    for (int i = 0; i < runs; ++i) {
        const std::size_t at = std::size_t(std::lround(double(i + 0.5) * double(rest.size()) / runs));
        const std::size_t from = std::min(at - std::min<std::size_t>(at, kRunFrames / 2), rest.size() - kRunFrames);
        for (std::size_t k = from; k < from + kRunFrames; ++k)
            if (rest[k] > learnt.back()) learnt.push_back(rest[k]);
    }
    return learnt;
}
}  // namespace

FramePlan PlanFrames(int width, int height, int available) {
    // A frame's block sums, and a learnt frame's rows besides.
    const double frame_bytes = double(BlockCount(height)) * width * 2 + 1;
    const double row_bytes = frame_bytes * kRowsPerBlock;
    const int by_width = std::max(kLeastLearnt, kLearnFrames * kLearnWidth / std::max(width, 1));
    const int learn = std::clamp(int(0.5 * kMemoryBudget / row_bytes), 2, std::min(kLearnFrames, by_width));
    const double left = kMemoryBudget - learn * row_bytes;
    const int count = std::min(available, std::clamp(int(left / frame_bytes), kHeadFrames, kMaxFrames));
    FramePlan plan;
    plan.wanted = PlanWanted(available, count);
    plan.learnt = PlanLearnt(plan.wanted, learn);
    return plan;
}
