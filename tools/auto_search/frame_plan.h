// Which frames the analysis looks at, and which of those it learns from
// (keeping their 4-line rows), within its memory budget.
#pragma once

#include <vector>

// The first frames of the clip, all looked at: a flat band needs no more.
inline constexpr int kHeadFrames = 16;

struct FramePlan {
    std::vector<int> wanted;  // increasing
    std::vector<int> learnt;  // increasing, a subset of wanted
};

// The plan for a clip of width × height whose frames 0 .. available − 1
// can be looked at.
FramePlan PlanFrames(int width, int height, int available);
