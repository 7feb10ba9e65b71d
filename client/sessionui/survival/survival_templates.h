// The survival session's dialog templates, named for its pages. The pages use these names, so a program that holds
// the pages also holds their templates, which RegisterSessionTemplates then registers.
#pragma once

extern const char kSurvStatisticTemplate[];
extern const char kSurvSelectionTemplate[];
extern const char kSurvOutputTemplate[];
extern const char kSurvParametersTemplate[];
