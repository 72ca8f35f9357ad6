// The test clips of the automatic range choice, by name: each a recipe over
// one of the photos of tests/fixtures/photos, with a range picked by hand
// (the best one found by trying) and whether the choice must refuse. Shared
// by the native tests, the figures table and the tool that writes the clips
// as YUV4MPEG2 for the host's tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/striped_clip.h"

struct HandRange {
    int first = 0;
    int last = 0;
    int frames = 1;
    int start = 0;
};

struct ClipScenario {
    std::string name;
    std::string photo;  // a file of tests/fixtures/photos
    ClipRecipe recipe;
    HandRange hand;       // a good range found by hand
    bool must_refuse;     // no range can tell the stripes from the picture
    std::string summary;  // what the clip shows, in a few words
};

// Every scenario, in a fixed order.
const std::vector<ClipScenario>& ClipScenarios();

// The scenario of that name, or null.
const ClipScenario* FindClipScenario(const std::string& name);
