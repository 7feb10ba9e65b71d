// The printouts' resources: the month abbreviations of the session-information lines (strings 6300 "Jan" to 6311
// "Dec") and the page-number dialog's template.
#pragma once

void RegisterPrintingTemplates();
