// The MP-SIR session's dialog templates, named for its pages and the referent-rate selection dialog. The pages
// use these names, so a program that holds the pages also holds their templates, which RegisterSessionTemplates
// then registers.
#pragma once

extern const char kSIRRatesTemplate[];
extern const char kRateSelectTemplate[];
extern const char kSIRSelectionTemplate[];
extern const char kSIREventsTemplate[];
extern const char kSIRParametersTemplate[];
extern const char kSIRStatisticTemplate[];
extern const char kSIROutputTemplate[];
extern const char kSIRTableTemplate[];
