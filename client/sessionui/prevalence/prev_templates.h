// The prevalence session's dialog templates, named for its pages. The pages use these names, so a program that holds
// the pages also holds their templates, which RegisterSessionTemplates then registers.
#pragma once

extern const char kPrevSelectionTemplate[];
extern const char kPrevStatisticTemplate[];
extern const char kPrevCohortTemplate[];
extern const char kPrevOutputTemplate[];
