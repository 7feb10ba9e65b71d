#include "engine/catalog/user_var_import.h"

#include <optional>
#include <string>

#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"

namespace {

using namespace format_file;

// The file's definition sections of one variable.
struct FileEntry {
  QmString name;
  QmString link;
  QmString eventText;
  bool ageAtPrevalence = false;
  bool merged = false;
};

class ImportChecker {
 public:
  ImportChecker(QmIniFile& document, TObDatabase& database, int32_t sessionKind)
      : document_(document), database_(database), sessionKind_(sessionKind) {}

  // The reason the format is refused for, or nothing when it passes.
  std::optional<TImportRejection> Check(const QmFormat& format, const FileEntry& entry) const {
    QmString alert;
    if (!database_.ValidateVariableName(entry.name, alert, false)) {
      return Rejection(entry, "", AlertProblemText(alert));
    }
    // A format file keeps no format without lines: such a variable would not be there when the database opens
    // again, while its other lines stayed in the user's file.
    if (format.GetNumLines() == 0) {
      return Rejection(entry, "", "no groupings");
    }
    for (const QmString& link : Links(entry)) {
      if (!database_.IsFieldAvailable(link)) {
        return Rejection(entry, link, "invalid field");
      }
    }
    if (!entry.merged) {
      if (std::optional<TImportRejection> values = ValueCheck(format, entry)) {
        return values;
      }
    } else {
      if (!entry.eventText.IsEmpty()) {
        return Rejection(entry, "", "cannot redefine merged event variable");
      }
      for (const QmString& link : Links(entry)) {
        if (database_.IsLinkedField(link)) {
          return Rejection(entry, link, "related field not allowed");
        }
      }
    }
    if (std::optional<TImportRejection> special = SpecialCheck(entry)) {
      return special;
    }
    return GroupingNameCheck(format, entry);
  }

  UserVarStruct Definition(const QmFormat& format, const FileEntry& entry) const {
    UserVarStruct definition;
    definition.name = entry.name;
    definition.format = format;
    definition.description = SectionValue(document_, kDescriptions, entry.name);
    definition.addOther = SectionSwitch(document_, kAddOther, entry.name);
    definition.variableKind = entry.merged ? UserVarStruct::kMergedKind : 1;
    if (entry.merged) {
      database_.BuildMergedFormat(definition.mergedFormat, entry.name, &document_);
    } else {
      definition.baseName = entry.link;
    }
    if (SectionSwitch(document_, kCauseOfDeath, entry.name)) {
      definition.specialKind = UserVarStruct::kCauseOfDeath;
    } else if (entry.ageAtPrevalence) {
      definition.specialKind = UserVarStruct::kAgeAtPrevalence;
      definition.variableKind = UserVarStruct::kPrevalenceAgeKind;
    } else if (!entry.eventText.IsEmpty()) {
      definition.specialKind = UserVarStruct::kMpSirEvent;
      definition.eventText = entry.eventText;
    } else {
      definition.specialKind = UserVarStruct::kNoSpecialKind;
      definition.categoryName = SectionValue(document_, kCategories, entry.name);
    }
    return definition;
  }

  FileEntry Entry(const char* name) const {
    FileEntry entry;
    entry.name = name;
    entry.link = SectionValue(document_, kFieldLinks, name);
    entry.eventText = SectionValue(document_, kMpSirEvent, name);
    entry.ageAtPrevalence = SectionSwitch(document_, kAgeAtPrevalence, name);
    entry.merged = entry.link.FindChar('~') >= 0;
    return entry;
  }

 private:
  static TImportRejection Rejection(const FileEntry& entry, const char* concerns, const char* reason) {
    TImportRejection rejection;
    rejection.name = entry.name;
    rejection.concerns = concerns;
    rejection.reason = reason;
    return rejection;
  }

  // The fields a definition links to: the non-empty "~"-separated names of a merged variable, else the link.
  static std::vector<QmString> Links(const FileEntry& entry) {
    if (!entry.merged) {
      return {entry.link};
    }
    std::vector<QmString> links;
    for (QmString& link : SplitText(entry.link, '~')) {
      if (!link.IsEmpty()) {
        links.push_back(std::move(link));
      }
    }
    return links;
  }

  // Every grouping's codes against the base variable's lines. A base without a format holds no code: its groupings
  // cannot be checked, and the variable is refused.
  std::optional<TImportRejection> ValueCheck(const QmFormat& format, const FileEntry& entry) const {
    const std::shared_ptr<QmFormat> base = database_.GetFormat(entry.link);
    QmFormat none;
    none.SetDataType('I');
    TImportRejection rejection = Rejection(entry, entry.link, "invalid value(s)");
    for (int32_t i = 0; i < format.GetNumLines(); ++i) {
      const QmFormatLine& line = format.GetLine(i);
      if (const std::optional<int64_t> missing = FirstValueNotHeld(base != nullptr ? *base : none, line)) {
        rejection.details.AddLine(line.GetLabel(), std::to_string(*missing).c_str());
      }
    }
    if (base != nullptr && rejection.details.GetNumLines() == 0) {
      return std::nullopt;
    }
    return rejection;
  }

  std::optional<TImportRejection> SpecialCheck(const FileEntry& entry) const {
    if (!entry.eventText.IsEmpty()) {
      const TObRatebase* ratebase = database_.GetRatebase();
      if (sessionKind_ != TSession::kMpSir || ratebase == nullptr) {
        return Rejection(entry, "", "no referent rates");
      }
      if (EqualsNoCase(entry.name.GetCString(), ratebase->GetEventVarName().GetCString())) {
        return Rejection(entry, "", "cannot overwrite base event variable");
      }
      if (ratebase->IsEventVarMerged()) {
        return Rejection(entry, "", "event variable is merged");
      }
      if (!EqualsNoCase(entry.link.GetCString(), ratebase->GetEventBaseName().GetCString())) {
        return Rejection(entry, entry.link, "different base event variable");
      }
    } else if (entry.ageAtPrevalence) {
      if (!database_.IsAgeVar(entry.link, nullptr)) {
        return Rejection(entry, entry.link, "different age variable");
      }
      if (database_.GetAgeOverride().IsEmpty()) {
        return Rejection(entry, "", "requires Prevalence session");
      }
    }
    return std::nullopt;
  }

  static std::optional<TImportRejection> GroupingNameCheck(const QmFormat& format, const FileEntry& entry) {
    for (int32_t i = 0; i < format.GetNumLines(); ++i) {
      const char* label = format.GetLine(i).GetLabel();
      const QmString grouping = entry.merged ? FirstTildeToken(label) : QmString(label);
      if (!IsValidVariableName(grouping, true)) {
        TImportRejection rejection = Rejection(entry, "", "invalid grouping name");
        rejection.details.AddLine(grouping, "invalid name");
        return rejection;
      }
    }
    return std::nullopt;
  }

  QmIniFile& document_;
  TObDatabase& database_;
  int32_t sessionKind_;
};

}  // namespace

void TImportCheck::AddRejections(TVarCounter& counter) const try {
  for (const TImportRejection& rejection : rejected) {
    QmIniSection details(rejection.details);
    counter.AddVariableInfo(rejection.name, rejection.concerns, "", rejection.reason, &details, false);
  }
}
QM_TRAIL("AddRejections()", "TImportCheck")

TImportCheck CheckImportedVariables(QmIniFile& document, QmFormatDict& formats, TObDatabase& database,
                                    int32_t sessionKind) try {
  const ImportChecker checker(document, database, sessionKind);
  TImportCheck result;
  for (int32_t i = 0; i < formats.GetNumLoadedFormats(); ++i) {
    const std::shared_ptr<QmFormat> format = formats.GetFormat(i);
    const FileEntry entry = checker.Entry(format->GetName());
    if (std::optional<TImportRejection> rejection = checker.Check(*format, entry)) {
      result.rejected.push_back(std::move(*rejection));
    } else {
      result.accepted.push_back(checker.Definition(*format, entry));
    }
  }
  return result;
}
QM_TRAIL("CheckImportedVariables()", "TObDatabase")
