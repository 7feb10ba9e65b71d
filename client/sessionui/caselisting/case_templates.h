// The case-listing session's dialog templates, named for its pages. The pages use these names, so a program that holds
// the pages also holds their templates, which RegisterSessionTemplates then registers.
#pragma once

extern const char kCaseTableTemplate[];
extern const char kCaseOutputTemplate[];
