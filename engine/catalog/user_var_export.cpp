#include "engine/catalog/user_var_export.h"

#include <memory>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_ini_file.h"

namespace {

using namespace format_file;

// The fields of a merged variable's statements joined by "~", a single one followed by "~".
QmString MergedLinks(const QmFormat& format) {
  QmVector<QmString> fields;
  CollectSelectionFields(fields, format, -1);
  QmString links;
  for (const QmString& field : fields) {
    links << (links.IsEmpty() ? "" : "~") << field;
  }
  if (fields.size() == 1) {
    links << "~";
  }
  return links;
}

bool IsMerged(const QmFormat& format) {
  return format.GetNumLines() > 0 && QmString(format.GetLine(0).GetLabel()).FindChar('~') >= 0;
}

void AddDefinition(TObDatabase& database, const QmFormat& format, QmIniFile& document) {
  const char* name = format.GetName();
  const QmField& field = *database.GetFieldByName(name, false, true);
  QmString links;
  QmString category;
  if (IsMerged(format)) {
    links = MergedLinks(format);
    const std::shared_ptr<QmFormat> statements = database.GetMergedFormat(name);
    if (statements != nullptr) {
      database.SaveMergedFormat(*statements, &document);
    }
  } else {
    links = field.GetMappedFieldName();
    if (field.GetCategory() > database.GetNumCategories(false)) {
      category = database.GetCategoryName(static_cast<uint16_t>(field.GetCategory() - 1));
    }
  }
  document.GetSection(kFieldLinks)->AddLine(name, links);
  const QmString description = database.GetVariableText(name, false, true);
  if (!description.IsEmpty()) {
    document.GetSection(kDescriptions)->AddLine(name, description);
  }
  const uint32_t flags = field.GetFlags(false);
  for (const auto& [flag, section] :
       {std::pair{kFieldAddOther, kAddOther}, std::pair{kFieldCauseOfDeath, kCauseOfDeath},
        std::pair{kFieldCalculatedAge, kAgeAtPrevalence}}) {
    if ((flags & flag) != 0) {
      document.GetSection(section)->AddLine(name, "true");
    }
  }
  if (!category.IsEmpty()) {
    document.GetSection(kCategories)->AddLine(name, category);
  }
}

}  // namespace

bool ExportUserVariables(TObDatabase& database, QmFormatDict& formats, const char* fileName,
                         const TExportProgress& progress) try {
  QmIniFile document;
  const int32_t count = formats.GetNumLoadedFormats();
  for (int32_t i = 0; i < count; ++i) {
    AddDefinition(database, *formats.GetFormat(i), document);
  }
  QmIniSection* types = document.GetSection("FormatDataType");
  QmIniSection* editable = document.GetSection("FormatEditableByUser");
  QmIniSection* caseSensitive = document.GetSection("FormatCaseSensitivity");
  for (int32_t i = 0; i < count; ++i) {
    if (progress && !progress(i, count)) {
      return false;
    }
    const std::shared_ptr<QmFormat> format = formats.GetFormat(i);
    format->Write(*document.GetSection(format->CreateFormatHeader().c_str()), caseSensitive, editable, types);
  }
  QmFileReplacement replacement(fileName);
  for (int32_t s = 0; s < document.GetNumSections(); ++s) {
    document.GetSection(s)->Write(replacement.GetStream());
  }
  replacement.Commit();
  return true;
}
QM_TRAIL("ExportUserVariables()", "TObDatabase")
