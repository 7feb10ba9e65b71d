// The gallery's tabbed property dialogs: one as the session dialogs are made (padded tabs in one row that scrolls
// behind its buttons, a disabled tab, OK and Cancel on the right), and one whose tabs wrap into rows with the
// current tab's row in front.
#pragma once

#include <memory>

#include "client/sessionui/common/property_dialog.h"

void RegisterPropertySampleTemplates();

// Opened, with the pages added and the current tab chosen.
std::unique_ptr<TPropertyDialog> OpenSessionLikeSample();
std::unique_ptr<TPropertyDialog> OpenRowsSample();
