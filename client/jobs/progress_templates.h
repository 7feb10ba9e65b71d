// The dialog templates of the progress dialogs: "MeterBox" (one gauge) and "MultiMeterBox" (current and overall).
#pragma once

// Registers them; the program's start-up and the tests call it.
void RegisterProgressTemplates();
