// Prints, for every test clip, the residual column pattern (rms %, see
// tests/support/search_measure.h) of the input, of the search over the range
// that AutoSearch chooses, over the range picked by hand, and over the
// dialog's own range, and the floor (the exact inverse of the known pattern:
// what the clip's clipped samples leave whatever the gains), with what
// AutoSearch chose and how sure it was; and what the host's guard against a
// harmful correction says the gains of the auto, hand and default ranges
// leave of the pattern that AutoSearch learnt, and which it refuses.
//
//   auto_search_figures [SCENARIO...]
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/search_measure.h"
#include "tools/zepho_host/stripe_depth.h"

namespace {
std::string Figure(double percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", percent);
    return text;
}

double Corrected(const Clip& striped, const Clip& clean, const HandRange& range) {
    return ResidualPercent(SearchAndCorrect(striped, range), clean);
}

// What the host's guard says the gains of `range` leave of the learnt
// pattern, and whether it refuses them.
void PrintGuard(const char* name, const Clip& striped, const AutoChoice& choice, const HandRange& range) {
    const std::vector<std::int16_t> gains = SearchGains(striped, range);
    const PatternLeft left = PatternLeftByGains(choice.pattern, gains.data(), int(gains.size()));
    const bool refused = !PatternHarmRefusal(left, range.first, range.last, range.start, range.frames).empty();
    std::printf(" %s %.2f%s", name, left.left_percent, refused ? " (refused)" : "");
}

void PrintScenario(const ClipScenario& s) {
    GreyPhoto photo;
    const std::string problem = ReadPgm(PhotoPath(s.photo), photo);
    if (!problem.empty()) {
        std::printf("%-16s %s\n", s.name.c_str(), problem.c_str());
        return;
    }
    ClipRecipe clean_recipe = s.recipe;
    clean_recipe.stripes = false;
    const Clip striped = MakeStripedClip(photo, s.recipe);
    const Clip clean = MakeStripedClip(photo, clean_recipe);
    const auto start = std::chrono::steady_clock::now();
    int looked_at = 0;
    const AutoChoice choice = RunAutoSearch(striped, &looked_at);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::string auto_figure =
        choice.found ? Figure(Corrected(striped, clean, ChosenRange(choice))) : "refused";
    const HandRange& h = s.hand;
    const std::string floor =
        s.recipe.stripes ? Figure(ResidualPercent(CorrectWithTruePattern(striped), clean)) : "-";
    const double dialog = Corrected(striped, clean, DialogDefaultRange(striped));
    std::printf("%-16s %6.2f %8s %6.3f %8.2f %6s   hand %d-%d x%d; ", s.name.c_str(), ResidualPercent(striped, clean),
                auto_figure.c_str(), Corrected(striped, clean, h), dialog, floor.c_str(), h.first, h.last, h.frames);
    if (choice.found)
        std::printf("auto %d-%d x%d (%s), ", choice.first, choice.last, choice.frames,
                    choice.reason == AutoReason::kFlatBand ? "flat band" : "many frames");
    std::printf("depth %.2f, expected %.2f, uncertainty %.2f; %d frames looked at, %.0f ms\n",
                choice.stripe_depth_percent, choice.expected_residual_percent, choice.pattern_uncertainty_percent,
                looked_at, ms);
    if (!choice.found) std::printf("%16s refusal: %s\n", "", choice.refusal.c_str());
    if (!choice.pattern.empty()) {
        std::printf("%16s the host's guard, of the learnt pattern:", "");
        if (choice.found) PrintGuard("auto", striped, choice, ChosenRange(choice));
        PrintGuard("hand", striped, choice, h);
        PrintGuard("default", striped, choice, DialogDefaultRange(striped));
        std::printf("\n");
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::printf("residual column pattern, rms %% (input: the striped clip uncorrected)\n");
    std::printf("%-16s %6s %8s %6s %8s %6s\n", "clip", "input", "auto", "hand", "default", "floor");
    for (const ClipScenario& s : ClipScenarios()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || s.name == argv[i];
        if (wanted) PrintScenario(s);
    }
    return 0;
}
