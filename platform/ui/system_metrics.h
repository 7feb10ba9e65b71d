// The system's colours and sizes as the drawing code asks for them, taken from the application's palette and
// style (which the test environment pins), and the screen's size.
#pragma once

#include "platform/ui/ui_types.h"

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;   // width of a vertical scroll bar
constexpr int SM_CYHSCROLL = 3;   // height of a horizontal scroll bar
constexpr int SM_CYVSCROLL = 20;  // height of a vertical scroll bar's arrow
constexpr int SM_CXHSCROLL = 21;  // width of a horizontal scroll bar's arrow
constexpr int SM_CXEDGE = 45;     // width of the sunken edge round a window made with WS_EX_CLIENTEDGE
constexpr int SM_CYEDGE = 46;     // its height

// Raises QmException for an index not listed above.
TColor GetSysColor(int index);
int GetSystemMetrics(int index);
