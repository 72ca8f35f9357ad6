#include "tools/auto_search/auto_search.h"

// Placeholder until the analysis lands: wants no frame and refuses.
struct AutoSearch::State {
    int frames_available = 0;
};

AutoSearch::AutoSearch() : state_(new State) {}
AutoSearch::~AutoSearch() { delete state_; }

void AutoSearch::Begin(int, int, int, int frames_available) { state_->frames_available = frames_available; }
bool AutoSearch::Wants(int) const { return false; }
void AutoSearch::Add(int, const LumaPlane&) {}

AutoChoice AutoSearch::Choose() {
    AutoChoice c;
    c.refusal = "no automatic range yet: give a range over a flat region with --search FIRST,LAST,FRAMES";
    return c;
}
