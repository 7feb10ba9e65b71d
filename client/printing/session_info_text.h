// The session information as plain text for the clipboard: a head with the file name, the product version and the
// date, then every laid-out line. A label and its value share a line; an upper-case heading shares the next line
// except the user-definitions heading, which ends its own; list entries and continued values are indented.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "client/printing/print_stamp.h"

void WriteSessionInfoText(std::ostream& out, const std::string& title, const TPrintStamp& stamp,
                          const std::vector<std::string>& pageTexts);
