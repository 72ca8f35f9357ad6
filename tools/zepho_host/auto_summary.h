// What --search auto chose, said in the host's summary: in words, and as
// keys and values for scripts. Portable, so that it is tested natively.
#pragma once

#include <string>

#include "tools/auto_search/auto_search.h"

// Where the gains came from and how sure the analysis is, in words:
// "auto: the filter's search over lines 250-289, 5 frames from frame 0
// (flat band: ...); stripes 3.10 % deep, learnt to within 0.05 %, 0.12 %
// expected to remain", or "auto: the stripes learnt from the motion of the
// picture, put into the gain block; stripes ...".
std::string DescribeAutoChoice(const AutoChoice& choice);

// The same as keys and values for scripts: "source=search depth=3.100
// uncertainty=0.050 expected=0.120 first=250 last=289 frames=5 start=0"
// (the range only with source=search; the other sources are motion and
// picture).
std::string AutoChoiceKeys(const AutoChoice& choice);

// The keys of a search by hand: "source=search first=250 last=289 frames=5
// start=0" (the range as the dialog confirmed it).
std::string SearchKeys(int first, int last, int frames, int start);
