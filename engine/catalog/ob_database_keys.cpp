// The keys of the database's section that list variables, the special variables, and hiding the variables a session
// kind cannot use.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "library/core/qm_ascii_case.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"

namespace {

// A token of a key list is read as at most this many characters.
constexpr size_t kTokenLimit = 127;

// A null name equals nothing, not even an empty text, so callers can pass on a name they were
// given without testing it first.
bool SameText(const QmString& text, const char* other) {
  return other != nullptr && text == other;
}

}  // namespace

// The tokens are read in order until one equals the name (letter case ignored) or one is empty: an empty token
// ends the list, and an empty name is always listed.
bool TObDatabase::IsListedUnderKey(const char* name, const char* key, bool linked) {
  // A null name is read as an empty one, because a string_view must not be built from a null
  // pointer.
  const std::string_view wanted(name != nullptr ? name : "");
  bool listed = false;
  for (const QmString& token : SplitText(section_.GetString(key, ""), '~')) {
    // Only the token is cut, not the name asked for, so a name of 128 characters or more matches
    // no token, even one spelled exactly the same.
    const std::string_view text = std::string_view(token.GetCString()).substr(0, kTokenLimit);
    if (EqualsNoCase(text, wanted)) {
      listed = true;
      break;
    }
    if (text.empty()) {
      break;
    }
  }
  // A field of the linked file that is not listed itself still counts as listed when the fields
  // that make the link are.
  if (!listed && linked && IsLinkedField(name)) {
    return AreLinkFieldsListed(key);
  }
  return listed;
}

// Each link field must be listed itself; one that is missing makes the answer false, and with no
// link fields it is true. Passing false for linked keeps IsListedUnderKey from calling back here,
// so the two methods cannot recurse endlessly.
bool TObDatabase::AreLinkFieldsListed(const char* key) {
  for (const QmString& link : SplitText(linkFields_, '~')) {
    if (!link.IsEmpty() && !IsListedUnderKey(link, key, false)) {
      return false;
    }
  }
  return true;
}

// Without an override the AgeVar key decides and extraName is ignored. With one, a given extraName
// decides alone: it must be the override itself or an extra variable flagged as a calculated age.
// Only when extraName is null is the name compared with the override.
bool TObDatabase::IsAgeVar(const char* name, const char* extraName) {
  if (ageOverride_.IsEmpty()) {
    return IsListedUnderKey(name, "AgeVar", false);
  }
  if (extraName != nullptr) {
    if (ageOverride_ == extraName) {
      return true;
    }
    const QmField* extra = GetFieldByName(extraName, true, false);
    return extra != nullptr && (extra->GetFlags(false) & kFieldCalculatedAge) != 0;
  }
  return SameText(ageOverride_, name);
}

bool TObDatabase::IsPopVar(const char* name, const char* extraName) {
  if (IsAgeVar(name, extraName)) {
    return true;
  }
  // While an override is set, the database's own age and year variables are no population
  // variables, even if PopVars lists them. This test has to stand before the PopVars lookup, but
  // after IsAgeVar, which has already accepted an override that equals AgeVar.
  if (!ageOverride_.IsEmpty() &&
      (SameText(GetSectionValue("AgeVar"), name) || SameText(GetSectionValue("YearVar"), name))) {
    return false;
  }
  return IsListedUnderKey(name, "PopVars", true);
}

bool TObDatabase::IsRateProblemVar(const char* name) {
  return IsListedUnderKey(name, "RateProblemVars", false);
}

// The extra name replaces the name only while an age override is set; without one, the lookup
// under RateWarningVars uses the plain name. With an override, asking for the database's own
// AgeVar gives a warning whatever the key lists.
bool TObDatabase::IsRateWarningVar(const char* name, const char* extraName) {
  const char* asked = extraName != nullptr ? extraName : name;
  if (!ageOverride_.IsEmpty() && SameText(GetSectionValue("AgeVar"), asked)) {
    return true;
  }
  return IsListedUnderKey(ageOverride_.IsEmpty() ? name : asked, "RateWarningVars", false);
}

// One listed link field is enough to make the linked fields a problem, whereas AreLinkFieldsListed
// asks for all of them.
bool TObDatabase::IsRefRateProblemVar(const char* name) {
  if (IsListedUnderKey(name, "RefRateProblemVars", false)) {
    return true;
  }
  // The tildes around both texts make the search match whole names: "~Age~" is not found in
  // "~AgeGroup~", though "Age" would be.
  const QmString links = QmString("~") << linkFields_ << "~";
  for (const QmString& token : SplitText(section_.GetString("RefRateProblemVars", ""), '~')) {
    if (!token.IsEmpty() && links.Find(QmString("~") << token << "~") >= 0 && IsLinkedField(name)) {
      return true;
    }
  }
  return false;
}

bool TObDatabase::IsEventDateSeparate() {
  const QmString eventYear = GetSectionValue("EventDateYearVar1");
  return !eventYear.IsEmpty() && eventYear != GetSectionValue("BeginDateYearvar1");
}

bool TObDatabase::HasSpecialVar(int32_t code, bool trends) {
  static constexpr const char* kKeys[] = {"PersonIDVars", "CODVar1",      "ActFollowVar", "MicroConfVar",   "BehaVar",
                                          "RptSrcVar",    "SexSelectVar", "AgeSelectVar", "PublicSelectVar"};
  using namespace special_variable;
  switch (code) {
    case kSeveralSequenceNumbers:
    case kThreeSequenceNumbers: {
      // Only filled tokens count, so a stray separator does not pass for another sequence number
      // variable.
      const std::vector<QmString> names = SplitText(section_.GetString("SeqNumVar", ""), '~');
      return std::count_if(names.begin(), names.end(), [](const QmString& name) { return !name.IsEmpty(); }) >=
             (code == kSeveralSequenceNumbers ? 2 : 3);
    }
    case kYear:
      return !GetSectionValue("YearVar").IsEmpty() && !(trends && section_.GetBool("DisableFrequencyTrends", false));
    case kFirstMalignant:
      return !GetSectionValue("FirstMaligVar").IsEmpty();
    case kMpSirBeginDate:
      return !GetSectionValue("MPSIRBeginDateName1").IsEmpty();
    default:
      // The code itself is the index into kKeys, so the table must keep the order of the codes
      // from kPersonId to kPublicSelection. Any code without a case of its own asks for AgeVar
      // instead.
      if (code >= kPersonId && code <= kPublicSelection) {
        return !GetSectionValue(kKeys[code]).IsEmpty();
      }
      return !GetSectionValue("AgeVar").IsEmpty();
  }
}

QmIniSection* TObDatabase::GetStdMilSection(bool byAgeVariable) {
  if (byAgeVariable) {
    return catalogue_.GetStdPopulationSection(GetSectionValue("AgeVar"));
  }
  return catalogue_.GetSectionByID(section_.GetInt("StdmilID", 0), kStdPopulationList);
}

// The key list's token "Related" selects the fields of linked data files; every other token names a key of the
// section whose value lists variable names. Hiding compares them with a user-defined variable's base field and
// with every variable's own name; showing with the own name only.
void TObDatabase::MarkFields(std::vector<bool>* saved, uint32_t mask, const char* keyList, bool extrasOnly, bool show) {
  bool related = false;
  std::vector<QmString> names;
  for (const QmString& token : SplitText(keyList, '~')) {
    if (token == "Related") {
      related = true;
    } else if (!token.IsEmpty()) {
      for (const QmString& name : SplitText(section_.GetString(token, ""), '~')) {
        names.push_back(name);
      }
    }
  }
  // With extrasOnly the entries of the data fields stay false whatever their real state, so the
  // list must be restored with the same extrasOnly, or hidden data fields would be shown.
  if (saved != nullptr) {
    saved->assign(variableCount_, false);
  }
  const uint16_t dataFields = GetNumDataFields();
  for (uint32_t n = extrasOnly ? dataFields : 0; n < variableCount_; ++n) {
    QmField& field = GetFieldByNumber(static_cast<uint16_t>(n));
    const bool hidden = (field.GetFlags(false) & kFieldHidden) != 0;
    if (saved != nullptr) {
      (*saved)[n] = hidden;
    }
    const QmString& name = field.GetName();
    // Data fields are numbered before the extra variables, and those of the first data file come
    // first. If that file has 40 of 55 data fields, numbers 40 to 54 count as linked by position;
    // from 55 on, IsLinkedField decides by name.
    const bool linkedField =
        n < dataFields ? n >= static_cast<uint32_t>(dataFiles_.front()->GetNumFields()) : IsLinkedField(name);
    bool selected = (field.GetFlags(false) & mask) != 0 || (related && linkedField);
    for (const QmString& listed : names) {
      selected = selected || listed == name ||
                 (!show && field.GetIsMapped() && n >= dataFields && listed == field.GetMappedFieldName());
    }
    // A field that is not selected keeps its state, so several hide or show calls add up.
    if (selected) {
      field.SetHidden(!show);
    }
  }
}

// The result is the number of variables in the database, not the number hidden; the same holds for
// the other hide, show and restore methods.
uint16_t TObDatabase::HideFieldsSaved(std::vector<bool>& saved, uint32_t mask, const char* keyList, bool extrasOnly) {
  MarkFields(&saved, mask, keyList, extrasOnly, false);
  return variableCount_;
}

uint16_t TObDatabase::HideFields(uint32_t mask, const char* keyList, bool extrasOnly) {
  MarkFields(nullptr, mask, keyList, extrasOnly, false);
  return variableCount_;
}

uint16_t TObDatabase::ShowFields(uint32_t mask, const char* keyList, bool extrasOnly) {
  MarkFields(nullptr, mask, keyList, extrasOnly, true);
  return variableCount_;
}

// States are matched to fields by number, so the order of the variables must not change between
// saving and restoring. An empty list leaves every field as it is, and variables numbered beyond
// the saved list keep their present state.
uint16_t TObDatabase::RestoreHiddenFields(const std::vector<bool>& saved, bool extrasOnly) {
  if (saved.empty()) {
    return variableCount_;
  }
  const uint32_t count = std::min<uint32_t>(variableCount_, static_cast<uint32_t>(saved.size()));
  for (uint32_t n = extrasOnly ? GetNumDataFields() : 0; n < count; ++n) {
    GetFieldByNumber(static_cast<uint16_t>(n)).SetHidden(saved[n]);
  }
  return variableCount_;
}
