// What the kinds' pre-run checks build their boxes with: the places of a session's values and the boxes of the
// forms the dialogs show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;
class TSessionVar;
class TSubset;
class TVarCounter;

namespace pre_run {

// The place of a numbered parameter: the Flags section and the parameter's key for the session's kind.
TSessionPlace ParameterPlace(const TSession& session, int32_t index);
// The place of a key of the section of a variable of the session ("[Var3]"); the Session section when the session does
// not hold the variable.
TSessionPlace VariablePlace(const TSession& session, const TSessionVar& variable, const char* key);
// The places of a key of every listed variable's section, in the list's order: each entry's name (or, with
// alternative, its alternative name first) names a variable of the session; entries that name none are left out.
std::vector<TSessionPlace> ListedVariablePlaces(const TSession& session, const TVarCounter& list, const char* key);
// The place of a key of the Session section.
TSessionPlace SessionPlace(std::string key);
// The place of a special string.
TSessionPlace SpecialStringPlace(int32_t index);
// The place of a key of the section of a subset of the session ("[Subset2]", "Line1").
TSessionPlace SubsetPlace(const TSession& session, const TSubset& subset, const std::string& key);
// The place of the line of a subset's statement that names the field ("Line2"; "Line1" when none names it).
TSessionPlace SubsetLinePlace(const TSession& session, const TSubset& subset, const char* field);
// The place of a key of the database's section of its database.ini.
TSessionPlace DatabasePlace(TObDatabase& database, const char* key);

// The kinds of a report of variables that the checks show, as the variable counter numbers them.
inline constexpr int16_t kOkReport = 0;
// Yes and No with the question icon.
inline constexpr int16_t kQuestionReport = 2;
// The warning box; with Cancel.
inline constexpr int16_t kWarningReport = 3;
inline constexpr int16_t kCancelWarningReport = 4;

// The words of the question about merged variables, which the run reads by the first grouping a record matches; the
// kinds that ask it add their own last line.
inline constexpr const char* kMergedFirstGroupingTrailer =
    "<b> <a>merged <v>.  Orbalux can not determine if\nmerged variables contain overlapping groupings.\n\nFor each "
    "merged variable, Orbalux will use the\nfirst grouping that the record matches.  For example,\nif the first "
    "grouping is \"Total\", every record will\nhave \"Total\" as the value for the variable.\n\n";

// A box of the form with the text, the tab and the places.
TPreRunBox Box(TPreRunBox::TForm form, TRefusedSetting setting, std::string text,
               std::vector<TSessionPlace> places = {});
// The box of a list of variables shown in a report of the kind (0 an OK box, 1 Yes and No with the exclamation icon,
// 2 with the question icon, 3 and 4 the warning box without its check, 4 with Cancel): its text as the report shows
// it (the list's heading and trailer filled), the help topic of a warning the list's help text.
TPreRunBox ReportBox(TVarCounter& list, int16_t kind, bool displayForm, TRefusedSetting setting,
                     std::vector<TSessionPlace> places = {});
// The same with the list's heading and trailer set first.
TPreRunBox ReportBox(TVarCounter& list, const char* heading, const std::string& trailer, int16_t kind, bool displayForm,
                     TRefusedSetting setting, std::vector<TSessionPlace> places = {});
// The box of a shared rule's refusal: its message, setting and sentence, about the places given or else the section
// and key its sentence names.
TPreRunBox RefusalBox(const TSessionRefusal& refusal, std::vector<TSessionPlace> places = {});

// Shows the refusal and answers false, so that a check can end with it.
bool Refused(TPreRunAnswers& answers, const TPreRunBox& box);

}  // namespace pre_run
