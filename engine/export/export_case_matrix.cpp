#include "engine/export/export_case_matrix.h"

#include <string>

#include "engine/calc/case_list_var.h"
#include "engine/calc/number_text.h"
#include "engine/export/export_dictionary.h"
#include "engine/export/export_fields.h"
#include "engine/export/export_frame.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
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
      if (field < 0 || static_cast<size_t>(field) >= variables.size() ||
          variables[static_cast<size_t>(field)].GetVariable() == nullptr) {
        QmException::ThrowFormatted("The listed field %d names no session variable", kClassName, field);
      }
      const TCaseListVar& variable = variables[static_cast<size_t>(field)];
      if (countField_ == nullptr && !count.IsEmpty() && count == variable.GetVariable()->GetBaseName()) {
        countField_ = &variable;
      }
      columns_.push_back(&variable);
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
        WriteField(*columns_[i], record);
      }
      frame_.Output().Write(frame_.EndLine());
      frame_.ShowProgress(r, records);
    }
    return frame_.Finish();
  }

 private:
  // The field's text as the window shows it, written as the export settings say. Texts that need no change are
  // written as they stand.
  void WriteField(const TCaseListVar& variable, const QmFileRecord& record) {
    std::string_view text = variable.GetValueText(record, shown_);
    if (variable.GetType() == 'N' && text == ".") {
      text = frame_.Missing();
    } else if (dropCountLeadingZero_ && &variable == countField_ && text.starts_with("0.")) {
      text.remove_prefix(2);
    }
    std::string changed;
    if (removeSeparators_ && variable.IsFieldFormatted() &&
        (variable.GetNumLabels() == 0 || variable.IsShownUnformatted()) && text.find(',') != std::string_view::npos) {
      changed.assign(text);
      std::erase(changed, ',');
      text = changed;
    }
    const bool unformatted = variable.IsShownUnformatted();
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
  std::vector<const TCaseListVar*> columns_;
  const TCaseListVar* countField_ = nullptr;
  // The settings that every field asks for, and whether counts lose a leading "0." (the session's primary data
  // type 3).
  bool removeSeparators_;
  bool quotedLabels_;
  bool useQuotes_;
  bool dropCountLeadingZero_;
  QmString shown_;
};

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
  TExportFrame frame(progress, settings, dataFile, dictionaryFile, sasFile, together);
  return CreateCaseExport(frame, table, session, fields, variables, tableFile);
}
QM_TRAIL("ExportCaseMatrix()", kClassName)
