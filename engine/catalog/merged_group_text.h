// The "~" form in which a merged variable's formats keep a grouping: the value format's label is the grouping's
// name, "~", then the lines of its statement as entered joined by "~"; the statements format's label is the
// statement in converted form joined the same way. Written and read here only.
#pragma once

#include "library/core/qm_string.h"

// A merged grouping's label split at its first "~": the name before it and the statement after it (every "~" a
// line break again); a label without "~" is a name alone, with an empty statement.
struct MergedGroup {
  QmString name;
  QmString statement;
  // Whether the label held a "~" at all: one without it is no merged grouping.
  bool merged = false;
};

MergedGroup SplitGroupLabel(const char* label);

// A statement's text (lines ended by CR LF) as its lines joined by "~".
QmString TildeJoined(const char* statement);

// A statement as stored: line breaks as "~", blanks trimmed at both ends, without a final "~".
QmString StoredStatement(const char* statement);

// The value format's label of a grouping: the name without trailing blanks, "~", the stored statement.
QmString MergedGroupLabel(const char* name, const char* statement);
