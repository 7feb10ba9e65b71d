// The resources of the job windows: the panel's template "JobBox", the menu "ThreadMenu" and the statistics' names
// of the string table (6000 "Frequencies" ... 6014 "Prevalence Counts").
#pragma once

// Registers them; the program's start-up and the tests call it.
void RegisterJobTemplates();
