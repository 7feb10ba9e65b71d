// What a user would find wrong with how the MDI client shows its children, as sentences that name the windows:
// - a child that is not minimised lies inside the client's visible area;
// - a child's contents fill its client area (what its frame and caption leave), and every control lies inside the
//   control that holds it, so nothing is cut off and nothing is painted over a caption (the insides of scrolling
//   views are left out: they scroll);
// - a child covers no part of the caption's text of a child below it (the band the window system's cascade leaves);
// - a result window shows its grid: the grid has room, and a grid that has to scroll has at least half the client's
//   width and height.
#pragma once

#include <string>
#include <vector>

class TMDIClient;

namespace scenario {

std::vector<std::string> ArrangementFaults(const TMDIClient& client);

}  // namespace scenario
