// The choice lists of the pages that depend on the database: expected-rate tables, standard populations and age
// variables.
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/control_helpers.h"
#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "engine/prerun/standard_population_choice.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/combo_box.h"

namespace {

// The item data of a standard population above its number.
constexpr uint32_t kPopulationData = 0x10000;
constexpr size_t kAgeTextLimit = 41;

}  // namespace

// Each range of the list is compared with the format's lines as an interval: a table may list "0-99999999".
bool TVELLPage::FormatContainsValue(const QmFormat& format, const char* values) {
  // With "1-5,9" the range 1 to 5 is tried first and 9 next; a format line for 3 to 4 already
  // answers true at the first range, and 9 is not looked at.
  for (const QmString& item : SplitText(values, ',')) {
    int32_t low = 0;
    int32_t high = 0;
    ParseRange(item.GetCString(), low, high);
    if (FormatHoldsAnyValue(format, low, high)) {
      return true;
    }
  }
  return false;
}

// Goes through the catalogue's expected-rate sections and lists the ones whose variables all pass
// the usable check. An empty section, one that fails the check or one without a name is skipped.
void TVELLPage::FillExpectedRateList(TComboBox& list, int32_t index) {
  TObDatabase& database = *GetDatabase();
  TObData& catalogue = GetSessionDialog()->Catalogue;
  const auto wanted = static_cast<int32_t>(GetSession()->GetParameter(index));
  // A table's variable key, "name~values": the database classifies the variable itself and one of the values.
  const auto usable = [&database](const char* key) {
    // The key "Age~1-5" splits into the name "Age" and the values "1-5". The name must have a
    // format in the database and must not be found as a field by the look-up below; the format is
    // tested for null before it is dereferenced.
    const QmString name = QmStringTokenizer::GetToken(key, 0, "~");
    const std::shared_ptr<QmFormat> format = database.GetFormat(name);
    const std::string text(key);
    const size_t tilde = text.find('~');
    return format != nullptr && database.GetFieldByName(name, true, false) == nullptr &&
           FormatContainsValue(*format, tilde == std::string::npos ? "" : text.c_str() + tilde + 1);
  };
  list.ClearList();
  for (int16_t entry = 0; entry < catalogue.GetNumEntries(kExpectedRateList); ++entry) {
    QmIniSection* section = catalogue.GetSection(entry, kExpectedRateList);
    if (section == nullptr || section->GetNumLines() == 0) {
      continue;
    }
    bool fits = usable(section->GetString("AgeVar", ""));
    // A table that names a race variable is judged by age, race and sex, and its OtherVar keys are
    // not read.
    if (fits && *section->GetString("RaceVar", "") != '\0') {
      fits = usable(section->GetString("RaceVar", "")) && usable(section->GetString("SexVar", ""));
    } else {
      // The keys OtherVar1, OtherVar2 and so on are read until the first empty one, so the
      // numbering must have no gap: with OtherVar1 and OtherVar3 only, the third is not checked.
      // The loop also ends at the first variable that does not fit.
      for (int32_t n = 1; fits; ++n) {
        const char* other = section->GetString((QmString("OtherVar") << n).GetCString(), "");
        if (*other == '\0') {
          break;
        }
        fits = usable(other);
      }
    }
    const std::string name = section->GetString("Name", "");
    if (!fits || name.empty()) {
      continue;
    }
    const int32_t id = section->GetInt("ID", 0);
    // The position comes from AddString because skipped sections make catalogue numbers and list
    // positions differ. A table with ID 0 is listed but not selected here, even when the session's
    // parameter is 0.
    const int item = list.AddString(name);
    list.SetItemData(item, static_cast<uint32_t>(id));
    if (id != 0 && id == wanted) {
      list.SetSelIndex(item);
    }
  }
}

void TVELLPage::FillStandardPopulationList(TComboBox& combo) {
  combo.ClearList();
  const TStandardPopulationList list = ListStandardPopulations(*GetSession(), *GetDatabase());
  for (const TStandardPopulationChoice& entry : list.entries) {
    // Population number 3 is stored as 0x10003.
    combo.SetItemData(combo.AddString(entry.label), kPopulationData + entry.number);
  }
  // The chosen index counts within the entries, so the combo has to keep them in the order in
  // which they were added.
  combo.SetSelIndex(list.chosen);
}

// The choice is found by its position in a freshly built list, not by its item data. The list must
// therefore come out in the same order as when FillStandardPopulationList filled the combo. The
// range check comes before the index is used, so no selection (-1) stores nothing.
void TVELLPage::StoreStandardPopulation(const TComboBox& combo) {
  const int selected = combo.GetSelIndex();
  const TStandardPopulationList list = ListStandardPopulations(*GetSession(), *GetDatabase());
  if (selected < 0 || static_cast<size_t>(selected) >= list.entries.size()) {
    return;
  }
  const TStandardPopulationChoice& choice = list.entries[static_cast<size_t>(selected)];
  ::StoreStandardPopulation(*GetSession(), choice);
  GetDatabase()->SetStdPopFiles(*GetSession(), choice.user);
}

void TVELLPage::SetDefaultStandardPopulation() {
  ::SetDefaultStandardPopulation(*GetSession(), *GetDatabase());
}

// Rebuilds the list with the database's age variable on top and the qualifying user variables
// below it, then tries to select again what was selected before.
void TVELLPage::UpdateAgeVar(TComboBox& combo, bool alert) try {
  TObDatabase& database = *GetDatabase();
  const bool prevalence = GetSession()->GetSessionType() == TSession::kPrevalence;
  const int selected = combo.GetSelIndex();
  // The text is read before ClearList, which empties the combo and with it the selection.
  const std::string remembered = selected >= 0 ? combo.GetString(selected).substr(0, kAgeTextLimit) : std::string();
  combo.ClearList();
  // A prevalence session takes its default from the age override, other sessions from the
  // database's AgeVar key. With no default the combo stays empty and no message appears.
  const std::string fallback = prevalence ? std::string(database.GetAgeOverride().GetCString())
                                          : std::string(database.GetDatabaseKey("AgeVar", false).GetCString());
  if (fallback.empty()) {
    return;
  }
  combo.AddString(fallback);
  // Runs from the highest number down to the first one after the data fields: with 12 variables of
  // which 10 are data fields, it visits 11 and then 10.
  for (int32_t number = database.GetNumVariables() - 1; number >= database.GetNumDataFields(); --number) {
    const QmField& field = database.GetFieldByNumber(static_cast<uint16_t>(number));
    const char* name = field.GetName().GetCString();
    const uint32_t flags = field.GetFlags(false);
    // Hidden and merged fields are left out. In a prevalence session the override is skipped too,
    // as it already stands at the top as the default.
    if (!IsAgeVariable(field.GetMappedFieldName().GetCString(), name) || (flags & kFieldHidden) != 0 ||
        (flags & kFieldMerged) != 0 || (prevalence && database.GetAgeOverride() == name)) {
      continue;
    }
    // Only a variable with a user format that reports no overlap is offered.
    const std::shared_ptr<QmFormat> format = database.GetUserFormatDict().GetFormat(name, 'I');
    if (format != nullptr && !format->GetAnyOverlap('I')) {
      combo.AddString(name);
    }
  }
  // The default is selected first, so it stays in force when the remembered name is no longer
  // found.
  combo.SetSelIndex(0);
  if (remembered.empty()) {
    return;
  }
  if (const int item = FindExactItem(combo, remembered); item >= 0) {
    combo.SetSelIndex(item);
  } else if (alert) {
    MessageBox("ALERT:\n\nAn unknown or invalid age variable:\n\n" + remembered +
                   "\n\nwas replaced with the database default (" + fallback + ").",
               "Data", MB_OK | MB_ICONEXCLAMATION);
    // Only the page's flag is set; unlike SetModified, this leaves the session's own mark alone.
    // Without alert the default replaces the lost choice silently and the flag stays as it was.
    changed_ = true;
  }
}
QM_TRAIL("UpdateAgeVar()", "TRateStatisticPage")
