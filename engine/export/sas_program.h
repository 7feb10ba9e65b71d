// The SAS program that reads an export's data file into one SAS data set per page kind: the data file (through
// "gunzip -c" when it is compressed), value formats for level codes, text variables with their lengths, the input
// statements, a label for every variable and the format associations. It is derived from the export's dictionary
// alone (export_dictionary.h), with the session only for its kind and the lengths of level labels, and is written in
// the data file's line-end convention.
//
// Free texts are quoted so that they cannot change the program: paths and labels as SAS literals (a quote inside
// doubled; a text holding "&" or "%" in single quotes, so that no macro is resolved in it), the data path inside the
// gunzip command also for the shell. A data path that cannot stand in a comment or a literal (a control character,
// "*/") and a format key that is no SAS value range are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QmIniFile;
class QmOutputStreamInterface;
class TSession;

// The SAS names given to the dictionary's names: parallel lists, in registration order.
struct TSasNames {
  std::vector<std::string> dictionaryNames;
  std::vector<std::string> sasNames;
  // The length of a text variable, 0 when unknown (a number).
  std::vector<int16_t> lengths;
  // How many times the name stood before in the same input statement (0 for its first field there, and for a name
  // registered outside the input statements).
  std::vector<int32_t> repeats;
};

// The position of the name in the registry, registering it first when it is new. The dictionary name is the name
// without "[" and "]"; its SAS name keeps its letters and digits, every run of other characters one "_" (none at
// the end), a "V" in front unless it begins with a letter; beyond 30 characters underscores go from the left, then
// the rest is cut to 30. A SAS name already given (SAS names ignore case; at 30 characters, one that begins with it)
// gets the letter B, C, ... after it. With a session, a name without a length takes the longest label of the
// session variable of that name (at least 1) when that variable has labels. A name that stands again in one input
// statement (the row and the column level of a Z-test page) is registered once more for each repeat, as a name of
// its own, so that every field is read into a variable of its own (the repeat's SAS name takes the next letter).
int32_t MakeSasName(const char* name, TSasNames& names, const TSession* session, int32_t repeat = 0);

// Writes the program for the dictionary document into out. sasFile is the program's own file name: a data file in
// another folder is named by its full path.
void WriteSasProgram(QmIniFile& dictionary, const char* sasFile, const TSession& session, QmOutputStreamInterface& out);

// Writes the program for the dictionary file into sasFile, replacing it whole. Returns true.
bool ExportSASData(const char* sasFile, const char* dictionaryFile, const TSession& session);
