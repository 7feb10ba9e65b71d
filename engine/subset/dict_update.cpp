/*
 * Editing requests are translated into the definition the database applies, and merged groupings
 * are moved between a list and a pair of formats. StoreMergedGroupings and ReadMergedGroupings are
 * counterparts: the line value, not the line position, ties a grouping's label to its converted
 * statement.
 */
#include "engine/subset/dict_update.h"

#include <string>

#include "engine/catalog/merged_group_text.h"
#include "engine/catalog/ob_database.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"

uint16_t BuiltInCategoryNumber(const TObDatabase& database, TBuiltInCategory category) {
  // With 12 categories kSirCategory (2) gives 10. The database must have more categories than the
  // code, or the subtraction does not yield a valid number.
  return static_cast<uint16_t>(database.GetNumCategories(false) - category);
}

UserVarStruct ToUserVarStruct(const DictUpdateStruct& request) {
  UserVarStruct definition;
  definition.action = static_cast<int32_t>(request.Action);
  definition.name = request.Name;
  definition.baseName = request.BaseName;
  definition.description = request.Description;
  // The one Category text has two uses, chosen by the code; with any other code it is not passed
  // on.
  if (request.CategoryCode == kUserDefinedCategory) {
    definition.categoryName = request.Category;
  } else if (request.CategoryCode == kSirCategory) {
    definition.eventText = request.Category;
  }
  definition.format = request.Format;
  // Only a merged variable's BaseFormat holds statements, so a grouped one's label format stays
  // out of the definition.
  if (request.Kind == DictUpdateStruct::kMerged) {
    definition.mergedFormat = request.BaseFormat;
  }
  definition.variableKind = static_cast<int32_t>(request.Kind);
  switch (request.CategoryCode) {
    case kAgeAtPrevalenceCategory:
      definition.specialKind = UserVarStruct::kAgeAtPrevalence;
      break;
    case kSirCategory:
      definition.specialKind = UserVarStruct::kMpSirEvent;
      break;
    case kSurvivalCategory:
      definition.specialKind = UserVarStruct::kCauseOfDeath;
      break;
    default:
      definition.specialKind = UserVarStruct::kNoSpecialKind;
      break;
  }
  definition.addOther = request.AddOther != 0;
  definition.saveToFile = request.SaveToDictionary != 0;
  return definition;
}

void StoreMergedGroupings(const std::vector<TMergedGrouping>& groupings, const char* name, QmFormat& format,
                          QmFormat& statements) {
  // Both formats are emptied first, so no old lines remain. As this comes before name is read,
  // name must not point into either of them.
  format = QmFormat();
  statements = QmFormat();
  format.SetName(name);
  statements.SetName(QmString("MergedVar~") << name);
  format.SetDataType('I');
  statements.SetDataType('I');
  for (size_t k = 0; k < groupings.size(); ++k) {
    // Values count from 1, so the first grouping is "1" in both formats.
    const std::string value = std::to_string(k + 1);
    format.AddLine(value.c_str(), MergedGroupLabel(groupings[k].name, groupings[k].entered));
    statements.AddLine(value.c_str(), StoredStatement(groupings[k].converted));
  }
}

std::vector<TMergedGrouping> ReadMergedGroupings(const QmFormat& format, const QmFormat* statements) {
  std::vector<TMergedGrouping> groupings;
  for (int32_t k = 0; k < format.GetNumLines(); ++k) {
    const QmFormatLine& line = format.GetLine(k);
    const MergedGroup group = SplitGroupLabel(line.GetLabel());
    // Plain labels are passed over, so the result can be shorter than the format.
    if (!group.merged) {
      continue;
    }
    TMergedGrouping grouping{group.name, group.statement, QmString()};
    // The search goes by value, so the statements may be in another order or incomplete. The first
    // match counts; with none, or without a statements format, converted stays empty.
    for (int32_t j = 0; statements != nullptr && j < statements->GetNumLines(); ++j) {
      if (QmString(statements->GetLine(j).GetValue()) == line.GetValue()) {
        // A stored statement has no name in front, so a "~" is prefixed to give it the form of a
        // label with an empty name.
        grouping.converted = SplitGroupLabel(QmString("~") << statements->GetLine(j).GetLabel()).statement;
        break;
      }
    }
    groupings.push_back(grouping);
  }
  return groupings;
}
