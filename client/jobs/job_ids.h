// The commands, messages and resources of the job windows.
#pragma once

#include <cstdint>

#include "client/shell/shell_ids.h"
#include "platform/ui/win_values.h"

// The Job menu's Cancel and the tool-bar button (bitmap 5100); Finish Offline of a server job.
constexpr uint32_t CM_JOBCANCEL = 5100;
constexpr uint32_t CM_JOBFINISHOFFLINE = 5104;
// To the job window: a job progress record (lParam points to it), sent; the end of the run (wParam the completion
// code), posted by the worker as its last act; the result is about to be received, sent.
constexpr uint32_t WM_JOBSTATUS = WM_USER + 1;
constexpr uint32_t WM_JOBDONE = WM_USER + 2;
constexpr uint32_t WM_JOBRECEIVING = WM_USER + 5;
// The job window's icon, and the help button of the application's tool bar, before which its gadgets go.
constexpr int kJobIcon = 4000;
constexpr int kHelpGadget = CM_HELPCONTEXT;
