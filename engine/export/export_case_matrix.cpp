#include "engine/export/export_case_matrix.h"

#include <string>

#include "engine/calc/case_list_columns.h"
#include "engine/calc/case_list_var.h"
#include "engine/calc/number_text.h"
#include "engine/export/export_dictionary.h"
#include "engine/export/export_fields.h"
#include "engine/export/export_frame.h"
#include "engine/export/export_settings.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "ExportCaseMatrix";

// The export of a case listing on its frame.
class CaseExport {
 public:
  CaseExport(TExportFrame& frame, QmFile& table, const TSession& session, std::span<const int32_t> fields,
             std::span<const TCaseListVar> variables)
      : frame_(frame),
        settings_(frame.Settings()),
        table_(table),
        session_(session),
        fields_(fields),
        removeSeparators_(settings_.GetRemoveSeparators()),
        quotedLabels_(settings_.IsQuotedLabelFormat()),
        useQuotes_(settings_.GetUseQuotes()),
        dropCountLeadingZero_(session.GetPrimaryDataType() == 3) {
    QmString count;
    session.GetSpecialVariable(special_strings::kCountVar, count);
    for (const int32_t field : fields) {
      if (field < 0 || field >= table.GetNumFields()) {
        QmException::ThrowFormatted("The listed field %d is not a field of the table", kClassName, field);
      }
      const TCaseListVar* variable =
          static_cast<size_t>(field) < variables.size() ? &variables[static_cast<size_t>(field)] : nullptr;
      if (variable != nullptr && variable->GetVariable() == nullptr) {
        variable = nullptr;
      }
      if (countField_ == nullptr && variable != nullptr && !count.IsEmpty() &&
          count == variable->GetVariable()->GetBaseName()) {
        countField_ = variable;
      }
      columns_.push_back({field, variable});
    }
    variables_ = variables;
  }

  bool Run(const char* tableFile) {
    frame_.SetText("Retrieving table information");
    const int32_t records = table_.GetNumRecords();
    if (frame_.ShouldContinue()) {
      frame_.SetText("Writing dictionary");
      QmIniFile dictionary;
      OutputSystemSection(dictionary, session_, frame_.DataFileName().c_str(), tableFile);
      OutputSessionOptions(dictionary, session_, true);
      OutputExpOptions(*dictionary.GetSection("Export Options"), settings_, false, true);
      int32_t counter = 1;
      OutputFieldNames(*dictionary.GetSection("Variables"), nullptr, session_, counter, -1, &table_, fields_, nullptr);
      OutputFormats(dictionary, nullptr, session_, &table_, variables_, fields_);
      frame_.WriteDictionary(dictionary, session_);
    }
    QmString count;
    const std::string text = "Writing variable values (" + std::string(FormatThousandSep(records, count)) + " rows)";
    frame_.SetText(text.c_str());
    if (settings_.GetFieldNames()) {
      bool written = false;
      for (const int32_t field : fields_) {
        OutputQuotedName(frame_, table_.FieldGetInfo(field).GetName().GetCString(), written);
      }
      frame_.Output().Write(frame_.EndLine());
    }
    for (int32_t r = 1; r <= records && frame_.ShouldContinue(); ++r) {
      table_.GotoRecord(r);
      const QmFileRecord& record = *table_.GetCurrentRecord();
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) {
          frame_.Output().Write(frame_.Delimiter());
        }
        WriteField(columns_[i], record);
      }
      frame_.Output().Write(frame_.EndLine());
      frame_.ShowProgress(r, records);
    }
    return frame_.Finish();
  }

 private:
  // A listed field and the converter of the session variable it names; a field that names none (the person fields
  // an MP-SIR listing lists of its own) has no converter and is shown by its own formatting, as the window shows it.
  struct Column {
    int32_t field;
    const TCaseListVar* variable;
  };

  // The field's text as the window shows it, written as the export settings say. Texts that need no change are
  // written as they stand.
  void WriteField(const Column& column, const QmFileRecord& record) {
    const QmField& info = table_.FieldGetInfo(column.field);
    const TCaseListVar* variable = column.variable;
    const bool unformatted = variable != nullptr ? variable->IsShownUnformatted()
                                                 : (info.GetFlags(true) & TCaseListVar::kPlainNumberFlag) != 0;
    std::string_view text = ShownFieldText(table_, variables_, column.field, record, shown_);
    const char type = variable != nullptr ? variable->GetType() : info.GetType();
    if (type == 'N' && text == ".") {
      text = frame_.Missing();
    } else if (dropCountLeadingZero_ && variable != nullptr && variable == countField_ && text.starts_with("0.")) {
      text.remove_prefix(2);
    }
    const bool fieldFormatted = variable != nullptr ? variable->IsFieldFormatted() : info.GetFilter() != nullptr;
    const bool labelled = variable != nullptr && variable->GetNumLabels() > 0;
    std::string changed;
    if (removeSeparators_ && fieldFormatted && (!labelled || unformatted) && text.find(',') != std::string_view::npos) {
      changed.assign(text);
      std::erase(changed, ',');
      text = changed;
    }
    if (!unformatted && text.empty()) {
      text = " ";
    }
    // A number shown through its field's formatting keeps its separators; one that holds the delimiter is quoted
    // too, or its record would gain a field.
    const bool quoted =
        (!unformatted && quotedLabels_) || (useQuotes_ && text.find(frame_.Delimiter()) != std::string_view::npos);
    if (quoted) {
      frame_.Output().Write(QuoteField(text));
    } else {
      frame_.Output().Write(text.empty() ? std::string_view(frame_.Missing()) : text);
    }
  }

  TExportFrame& frame_;
  const TExportSettings& settings_;
  QmFile& table_;
  const TSession& session_;
  std::span<const int32_t> fields_;
  std::span<const TCaseListVar> variables_;
  std::vector<Column> columns_;
  const TCaseListVar* countField_ = nullptr;
  // The settings that every field asks for, and whether counts lose a leading "0." (the session's primary data
  // type 3).
  bool removeSeparators_;
  bool quotedLabels_;
  bool useQuotes_;
  bool dropCountLeadingZero_;
  QmString shown_;
};

// A listing's fields are written as the window shows them, as labels (quoted with the quoted-labels format): the
// numeric format, which the export box never offers a listing, is written as labels and the dictionary says so.
TExportSettings CaseListingSettings(const TExportSettings& settings) {
  TExportSettings written = settings;
  if (written.IsNumericFormat()) {
    written.SetVariableFormat(TExportSettings::kLabels);
  }
  return written;
}

// Moves the table back to its first record however the export ends.
class FirstRecordAtEnd {
 public:
  explicit FirstRecordAtEnd(QmFile& table) : table_(table) {}
  FirstRecordAtEnd(const FirstRecordAtEnd&) = delete;
  FirstRecordAtEnd& operator=(const FirstRecordAtEnd&) = delete;
  ~FirstRecordAtEnd() {
    try {
      table_.GotoFirstRecord();
    } catch (...) {
      // The table stays where it is; the export's own outcome is what the caller hears of.
    }
  }

 private:
  QmFile& table_;
};

}  // namespace

bool CreateCaseExport(TExportFrame& frame, QmFile& table, const TSession& session, std::span<const int32_t> fields,
                      std::span<const TCaseListVar> variables, const char* tableFile) try {
  return CaseExport(frame, table, session, fields, variables).Run(tableFile);
}
QM_TRAIL("CreateCaseExport()", kClassName)

bool ExportCaseMatrix(QmProgressInterface& progress, QmFile& table, const TExportSettings& settings,
                      const TSession& session, std::span<const int32_t> fields, std::span<const TCaseListVar> variables,
                      const char* dataFile, const char* dictionaryFile, const char* sasFile, const char* tableFile,
                      QmFileReplacements* together) try {
  const FirstRecordAtEnd rewind(table);
  const TExportSettings written = CaseListingSettings(settings);
  TExportFrame frame(progress, written, dataFile, dictionaryFile, sasFile, together);
  return CreateCaseExport(frame, table, session, fields, variables, tableFile);
}
QM_TRAIL("ExportCaseMatrix()", kClassName)
