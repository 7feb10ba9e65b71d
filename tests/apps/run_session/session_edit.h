// One value of a sample session changed, in its text form and in its binary record, as a hostile or damaged file
// would hold it: the tests of what the session readers and the run's set-up refuse.
#pragma once

#include <string>

namespace session_edit {

// The change: the sample (its file name in the samples folder, or its absolute path), the text form's section and key,
// and the new value.
// "@twice" as the value repeats the key's line instead. The section "Subset+" adds a subset after the sample's own,
// whose type is the key (as the text form writes it, "1 (Primary)") and whose one line is the value. The section
// "Inclusion+" adds an MP-SIR rate inclusion after the sample's variables for the referent-rate variable whose base
// name is the key: its one grouping maps the codes the value names (its label) onto that variable's first grouping.
struct Edit {
  const char* sample;
  const char* section;
  const char* key;
  const char* value;
};

// The sample's text form with the key's line changed, written into folder; the path.
std::string TextForm(const Edit& edit, const std::string& folder);

// The sample's binary record with the value written into the bytes where the key's value lives (a parameter of the
// Flags section, a variable's Name, BaseName, Type, Dimension, Dimension Level, Origin, RecordType, MaxValue,
// NonDiscrete or Value"n", a special string, a subset's Type or its Line1, which stands for its whole statement),
// written into folder; the path. The record's own writer would refuse most such values.
// A data file's path is section "Files" with the file's number as the key, its type the key "Type" and the number;
// the special and summary intervals are section "Session" with the keys "Interval" and "MatrixInterval". A section of
// an MP-SIR session's nested referent-rate session ("RateFlags", "Rate Files", "RateVar"n, ...) changes the nested
// record alike.
std::string BinaryForm(const Edit& edit, const std::string& folder);

// What reading the file and setting the run up as run-session does raise (the readers, the copy that runs made from the
// sample's database with every question answered Yes, the calculation's set-up), or "" when the calculation is made. A
// refusal of the text form comes without the file's name that run-session prints before it.
std::string Refusal(const std::string& path);

}  // namespace session_edit
