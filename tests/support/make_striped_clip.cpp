// Writes a test clip of tests/support/clip_scenarios.h as YUV4MPEG2, for
// the host's tests and for trying the tools by hand:
//
//   make_striped_clip SCENARIO OUT.y4m [--clean] [--bits N] [--frames N]
//   make_striped_clip --list
//
// --clean writes the same clip without the stripes (the same noise), the
// reference a corrected clip is measured against.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/clip_scenarios.h"

namespace {
int Usage() {
    std::fprintf(stderr, "usage: make_striped_clip SCENARIO OUT.y4m [--clean] [--bits N] [--frames N] | --list\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const ClipScenario& s : ClipScenarios()) std::printf("%-16s %s\n", s.name.c_str(), s.summary.c_str());
        return 0;
    }
    if (argc < 3) return Usage();
    const ClipScenario* scenario = FindClipScenario(argv[1]);
    if (!scenario) {
        std::fprintf(stderr, "make_striped_clip: no scenario %s (--list names them)\n", argv[1]);
        return 2;
    }
    ClipRecipe recipe = scenario->recipe;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--clean") {
            recipe.stripes = false;
        } else if ((arg == "--bits" || arg == "--frames") && i + 1 < argc) {
            (arg == "--bits" ? recipe.bits : recipe.frames) = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (recipe.bits < 8 || recipe.bits > 16 || recipe.frames < 1) return Usage();
    std::vector<GreyPhoto> scene;
    std::string problem = ReadScene(scenario->scene, scene);
    if (problem.empty()) problem = WriteY4mClip(MakeStripedClip(scene, recipe), argv[2]);
    if (!problem.empty()) {
        std::fprintf(stderr, "make_striped_clip: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
