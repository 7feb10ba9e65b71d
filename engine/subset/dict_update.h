// The shared vocabulary of the dictionary's editors: the built-in categories under which the opened database lists
// its extra variables, the editing request DictUpdateStruct that every editor fills, the stored forms of merged
// variables, and the request turned into the definition the opened database applies (UserVarStruct). The flag
// bits the database reports for its extra variables are those of engine/catalog/variable_flags.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/catalog/user_var_struct.h"
#include "library/core/qm_string.h"

class QmFormat;
class TObDatabase;

// The built-in categories counted back from the last one, N (TObDatabase::GetNumCategories without the user's
// categories): category number N - code. 0 to 5 are the codes a request's CategoryCode takes.
enum TBuiltInCategory : uint32_t {
  kCalculatedCategory = 0,
  kAgeAtPrevalenceCategory = 1,
  kSirCategory = 2,
  kSurvivalCategory = 3,
  kMergedCategory = 4,
  kUserDefinedCategory = 5,
  kMergedSystemCategory = 6,
  kSystemSuppliedCategory = 7,
};

// The category number (from 1) of a built-in category of the database.
uint16_t BuiltInCategoryNumber(const TObDatabase& database, TBuiltInCategory category);

// The editing request of one user-defined variable; the command that fills it owns it and the two formats.
struct DictUpdateStruct {
  enum : uint32_t { kAdd = 0, kModify = 1, kDelete = 2 };
  enum : uint32_t { kGrouped = 1, kMerged = 2, kAgeAtPrevalence = 4 };

  DictUpdateStruct(QmFormat& format, QmFormat& baseFormat) : Format(format), BaseFormat(baseFormat) {}

  // The database (for an MP-SIR event variable: the referent-rate base) whose open sessions receive a change saved
  // to the dictionary; set after the editor closed.
  int32_t DatabaseId = 0;
  uint32_t Action = kAdd;
  QmString Name;
  // The base variable; empty for a merged variable; an MP-SIR event variable's: the referent-rate base's event
  // variable.
  QmString BaseName;
  // Empty: the base variable's description.
  QmString Description;
  // The user category (CategoryCode 5; empty: "User-Defined"), or an MP-SIR event variable's default events.
  QmString Category;
  // The display format, one line per grouping.
  QmFormat& Format;
  // The base variable's label format (grouped), or the merged variable's statements format.
  QmFormat& BaseFormat;
  uint32_t Kind = kGrouped;
  uint32_t CategoryCode = kUserDefinedCategory;
  uint8_t AddOther = 0;
  // In: already saved in the dictionary; out: to be saved there (and so in every open session of the database).
  uint8_t SaveToDictionary = 0;
};

// The definition the opened database applies for a request.
UserVarStruct ToUserVarStruct(const DictUpdateStruct& request);

// One grouping of a merged variable: its name and its statement as entered and converted (lines joined by CR LF).
struct TMergedGrouping {
  QmString name;
  QmString entered;
  QmString converted;
};

// Writes the groupings into the value format (named name) and the statements format ("MergedVar~" name): line
// k has the value k + 1 and the "~" forms of the grouping.
void StoreMergedGroupings(const std::vector<TMergedGrouping>& groupings, const char* name, QmFormat& format,
                          QmFormat& statements);
// The groupings a value format holds (a line whose label has no "~" holds none), with the converted statements of
// the statements format's lines of the same value.
std::vector<TMergedGrouping> ReadMergedGroupings(const QmFormat& format, const QmFormat* statements);
