// Prints, for every test clip (or those named), what the automatic choice
// makes of it: the residual column pattern (rms %, see
// tests/support/search_measure.h) of the input, of the auto correction, of
// the plug-in's search over the range picked by hand and the floor (the
// exact inverse of the known pattern, given to the plug-in as its gain
// block); the fine stripes and the luma PSNR of the input, the auto
// correction and the floor; where the gains came from and how sure the
// analysis was; and what it makes of the same clip without stripes (its
// residual against that clip, or "refused").
//
//   auto_search_figures [SCENARIO...]
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/search_measure.h"

namespace {
std::string Figure(double percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", percent);
    return text;
}

void PrintScenario(const ClipScenario& s) {
    Clip striped, clean;
    const std::string problem = MakeScenarioClip(s, true, striped) + MakeScenarioClip(s, false, clean);
    if (!problem.empty()) {
        std::printf("%-14s %s\n", s.name.c_str(), problem.c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const AutoChoice choice = RunAutoSearch(striped);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const Clip corrected = CorrectAsChosen(striped, choice);
    const Clip floor = CorrectWithTruePattern(striped);
    const AutoChoice on_clean = RunAutoSearch(clean);
    const std::string clean_figure =
        on_clean.found ? Figure(ResidualPercent(CorrectAsChosen(clean, on_clean), clean)) : "refused";
    std::printf("%-14s %6.3f %8s %8s %6.3f %6.3f | fine %5.2f %6s %5.2f | psnr %5.1f %5s %5.1f | clean %7s %7s | "
                "%4.0f ms\n",
                s.name.c_str(), ResidualPercent(striped, clean),
                choice.found ? Figure(ResidualPercent(corrected, clean)).c_str() : "refused",
                choice.found ? GainSourceName(choice.source) : "-",
                ResidualPercent(SearchAndCorrect(striped, s.hand), clean), ResidualPercent(floor, clean),
                FineStripesPercent(striped, clean),
                choice.found ? Figure(FineStripesPercent(corrected, clean)).c_str() : "-",
                FineStripesPercent(floor, clean), LumaPsnr(striped, clean),
                choice.found ? std::to_string(LumaPsnr(corrected, clean)).substr(0, 5).c_str() : "-",
                LumaPsnr(floor, clean), clean_figure.c_str(), on_clean.found ? GainSourceName(on_clean.source) : "",
                ms);
    std::printf("%14s depth %.2f, uncertainty %.2f, expected %.2f; %s%s\n", "", choice.stripe_depth_percent,
                choice.pattern_uncertainty_percent, choice.expected_residual_percent,
                choice.found ? choice.why.c_str() : choice.refusal.c_str(),
                choice.found && choice.source == GainSource::kSearch
                    ? (" (lines " + std::to_string(choice.first) + "-" + std::to_string(choice.last) + " x" +
                       std::to_string(choice.frames) + ")").c_str()
                    : "");
    if (on_clean.found || on_clean.stripe_depth_percent > 0)
        std::printf("%14s clean: depth %.2f, uncertainty %.2f; %s\n", "", on_clean.stripe_depth_percent,
                    on_clean.pattern_uncertainty_percent, on_clean.found ? on_clean.why.c_str() : on_clean.refusal.c_str());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    std::printf("residual column pattern, rms %% against the clean clip; fine stripes %%; luma PSNR dB\n");
    std::printf("%-14s %6s %8s %8s %6s %6s | fine  in   auto floor | psnr  in  auto floor | clean\n", "clip", "input",
                "auto", "source", "hand", "floor");
    for (const ClipScenario& s : ClipScenarios()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || s.name == argv[i];
        if (wanted) PrintScenario(s);
    }
    return 0;
}
