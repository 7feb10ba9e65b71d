/*
 * Fills a resizable dialog with facts about one result, either a matrix or a case-listing file;
 * each public constructor passes null for the other. EvInitDialog calls Fill, which takes the
 * database, statistic and times from the session and the name, size and dates from the file, then
 * adds the count and the information text. Texts reach the controls through SetControlText, which
 * maps an id to its static or to the edit. The matrix, file and session are plain pointers that
 * the dialog does not own, so they must stay valid while Fill runs.
 */
#include "client/shell/matrix_info_dialog.h"

#include <ctime>
#include <filesystem>
#include <vector>

#include "client/shell/control_helpers.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/calc/number_text.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/values/cell_count.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/sys/file_status.h"
#include "platform/ui/string_table.h"

namespace {

constexpr const char* kLinkedTo = " - Linked To";
constexpr const char* kCrLf = "\r\n";
// By the Windows font convention a negative height gives the character height, without the
// internal leading.
constexpr int kCourierHeight = -12;

// Local time in the form "Monday, March 02, 2026 01:05 PM" (C locale names).
std::string FormatTime(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  char text[128] = {};
  std::strftime(text, sizeof(text), "%A, %B %d, %Y %I:%M %p", &local);
  return text;
}

std::string WithSeparators(int64_t value) {
  QmString text = std::to_string(value).c_str();
  AddThousandSep(text);
  return text.GetCString();
}

int64_t Truncated(double value) {
  return static_cast<int64_t>(value);
}

// The names of the session's variables of the dimension in level order.
std::vector<std::string> VariableNames(const TSession& session, int32_t dimension) {
  std::vector<std::string> names;
  // Stops at the first level without a variable, so the levels must be filled without gaps from 0.
  for (int16_t level = 0; const TSessionVar* variable = session.GetVariableAt(dimension, level); ++level) {
    names.emplace_back(variable->GetName());
  }
  return names;
}

// A heading and its names, each after a tab and followed by CR LF; nothing without names.
void AddGroup(std::string& text, const char* heading, const std::vector<std::string>& names, bool newLineFirst) {
  if (names.empty()) {
    return;
  }
  // The previous group already ended its last name with CR LF, so this one makes a blank line
  // between groups; the first group gets none.
  if (newLineFirst && !text.empty()) {
    text += kCrLf;
  }
  text += heading;
  for (const std::string& name : names) {
    text += "\t" + name + kCrLf;
  }
}

// Token n of the text split at "<|", every "~" made CR LF.
std::string InformationToken(const std::string& text, size_t n) {
  // Tokens count from 0. For "a<|b~c<|d" and n = 1, start moves from 0 to 3, the next separator is
  // at 6, and "b~c" is returned as two lines. For n = 3 the separators run out and the result is
  // empty.
  size_t start = 0;
  for (size_t i = 0; i < n && start != std::string::npos; ++i) {
    start = text.find("<|", start);
    // npos must be kept as it is: adding 2 would wrap it round to 1 and the search would go on
    // from the start of the text.
    start = start == std::string::npos ? start : start + 2;
  }
  if (start == std::string::npos) {
    return {};
  }
  const size_t end = text.find("<|", start);
  std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::string lines;
  for (const char c : token) {
    lines += c == '~' ? std::string(kCrLf) : std::string(1, c);
  }
  return lines;
}

// False for a null session, so a caller may use the session without a further test once this is
// true.
bool IsSurvivalOrMpSir(const TSession* session) {
  return session != nullptr &&
         (session->GetSessionType() == TSession::kSurvival || session->GetSessionType() == TSession::kMpSir);
}

}  // namespace

TMtxInfoDialog::TMtxInfoDialog(TWindow* parent, VellMatrix3* matrix, TSession* session, const std::string& fileName)
    : TMtxInfoDialog(parent, matrix, nullptr, session, fileName) {}

TMtxInfoDialog::TMtxInfoDialog(TWindow* parent, QmFile* caseFile, TSession* session, const std::string& fileName)
    : TMtxInfoDialog(parent, nullptr, caseFile, session, fileName) {}

TMtxInfoDialog::TMtxInfoDialog(TWindow* parent, VellMatrix3* matrix, QmFile* caseFile, TSession* session,
                               const std::string& fileName)
    : TResizeDialog(parent, "MatrixInfoBox"),
      information_(this, kInformationId),
      close_(this, IDOK),
      help_(this, kHelpId),
      matrix_(matrix),
      caseFile_(caseFile),
      session_(session),
      fileName_(fileName.substr(0, 260)),
      font_(kCourierHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New") {
  // The ids run without a gap, so id 505 lands at index 0 and 515 at index 10. SetControlText and
  // EvSize rely on this order.
  for (int id = kDatabaseId; id <= kRunTimeId; ++id) {
    statics_.push_back(std::make_unique<TStatic>(this, id));
  }
}

// font_ is destroyed before information_, being declared after it. If the edit's window still
// exists, it is given a stock font first so that it does not keep a font that is gone.
TMtxInfoDialog::~TMtxInfoDialog() {
  if (information_.IsWindow()) {
    information_.SetWindowFont(TFont::Stock(ANSI_VAR_FONT), false);
  }
}

const TResponseTable& TMtxInfoDialog::Table() {
  using D = TMtxInfoDialog;
  static const TResponseTableFor<D> table(TResizeDialog::Table(), {Command(kHelpId, &D::CmHelp)});
  return table;
}

bool TMtxInfoDialog::EvInitDialog(HWND focus) {
  TResizeDialog::EvInitDialog(focus);
  information_.SetWindowFont(font_, false);
  // A failure while reading the session or file is shown to the user, and the dialog still opens
  // with the fields filled up to that point.
  try {
    Fill();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
  return true;
}

void TMtxInfoDialog::Fill() {
  if (session_ != nullptr) {
    std::string database = session_->GetDatabase();
    // "Cases - Linked To Population" is shown as "Cases". A name that begins with the marker is
    // left whole, as cutting it would leave nothing.
    if (const size_t linked = database.find(kLinkedTo); linked != std::string::npos && linked > 0) {
      database.erase(linked);
    }
    SetControlText(kDatabaseId, database);
    std::string statistic = LoadString(6000 + static_cast<uint32_t>(session_->GetStatistic())).substr(0, 256);
    // The suffix goes only to a session that is not of the case-listing type but whose
    // IsCaseListing is 1. In the other cases a frequency statistic with the trends parameter set
    // gets its own name instead of the one from the string table.
    if (session_->GetSessionType() == TSession::kCaseListing || session_->IsCaseListing() != 1) {
      if (session_->GetStatistic() == statistic_codes::kFrequency &&
          session_->IntParameter(rate_parameters::kTrendsOnFrequencies) != 0) {
        statistic = "Trends (Frequency)";
      }
    } else {
      statistic += " - Case Listing";
    }
    SetControlText(kStatisticId, statistic);
  }
  // Must come before the submission time is set: FillFile writes the file's creation time into
  // kCreatedId, and a session with a start time then replaces it and its label.
  FillFile();
  if (session_ != nullptr) {
    SetControlText(kRunTimeId,
                   std::to_string(session_->IntParameter(session_parameters::kElapsedSeconds)) + " seconds");
    // A start of 0 counts as not recorded, and the file's creation time remains.
    if (const int32_t submitted = session_->IntParameter(session_parameters::kExecutionStart); submitted != 0) {
      SetControlText(kCreatedId, FormatTime(submitted));
      SetControlText(kCreatedLabelId, "Submitted:");
    }
  }
  FillCount();
  SetControlText(kInformationId, caseFile_ != nullptr ? CaseFileInformation() : MatrixInformation());
}

void TMtxInfoDialog::FillFile() {
  if (fileName_.empty()) {
    return;
  }
  const std::filesystem::path path(fileName_);
  SetControlText(kFileNameId, path.filename().string());
  std::string folder = path.parent_path().string();
  // A bare file name has no parent path and shows an empty folder; "/a" has the parent "/", which
  // already ends in a slash.
  if (!folder.empty() && folder.back() != '/') {
    folder += '/';
  }
  SetControlText(kDirectoryId, folder);
  // Without a readable status the name and folder are still shown, while the dates and size are
  // left alone. The creation time is optional by itself and is shown blank when absent.
  if (const std::optional<TFileStatus> status = ReadFileStatus(fileName_)) {
    SetControlText(kModifiedId, FormatTime(status->modified));
    SetControlText(kSizeId, WithSeparators(status->size) + " Bytes");
    SetControlText(kCreatedId, status->created ? FormatTime(*status->created) : std::string());
  }
}

void TMtxInfoDialog::FillCount() {
  std::string label = "Page Count:";
  int64_t count = matrix_ != nullptr ? matrix_->GetNumPages() : 0;
  // The value -1 stands for no session. It must differ from the session types, because the
  // branches chosen by type dereference session_.
  const int32_t type = session_ != nullptr ? session_->GetSessionType() : -1;
  // Multiplies three dimension sizes, given by dimension number: sizes 10, 5 and 2 make 100 cells.
  const auto cells = [this](int32_t rows, int32_t columns, int32_t pages) {
    return Truncated(session_->GetDimensionSize(rows) * session_->GetDimensionSize(columns) *
                     session_->GetDimensionSize(pages));
  };
  // The case file is tested first, so its records are counted whatever the session's type. A type
  // that matches no branch keeps the matrix's page count, or 0 without a matrix.
  if (caseFile_ != nullptr) {
    label = "Row Count:";
    count = caseFile_->GetNumRecords();
  } else if (type == TSession::kFrequency || type == TSession::kRate) {
    label = "Cell Count:";
    count = cells(0, 1, 2);
  } else if (type == TSession::kPrevalence) {
    label = "Cell Count:";
    count = ComputeCellCount(*session_);
  } else if (type == TSession::kMpSir) {
    label = "Cell Count:";
    // A nonzero output table type takes its rows, columns and pages from dimensions 7, 8 and 6
    // instead of 0, 1 and 2.
    count = session_->IntParameter(mpsir_parameters::kOutputTableType) != 0 ? cells(7, 8, 6) : cells(0, 1, 2);
  }
  SetControlText(kCountLabelId, label);
  SetControlText(kCountId, WithSeparators(count));
}

std::string TMtxInfoDialog::MatrixInformation() const {
  std::string text;
  if (session_ == nullptr) {
    return text;
  }
  const int32_t type = session_->GetSessionType();
  // A prevalence session lists page, row and column variables only when its standard-table
  // parameter is nonzero; a survival session lists its page variables only.
  if (type != TSession::kPrevalence || session_->IntParameter(prevalence_parameters::kStandardPrevalenceTable) != 0) {
    AddGroup(text, "Page:", VariableNames(*session_, TSessionVar::kPage), false);
    if (type != TSession::kSurvival) {
      AddGroup(text, "Row:", VariableNames(*session_, TSessionVar::kRow), true);
      AddGroup(text, "Column:", VariableNames(*session_, TSessionVar::kColumn), true);
    }
  }
  if (type == TSession::kPrevalence) {
    std::vector<std::string> cohorts;
    // Cohort variables are picked by type from the whole list and so appear in the session's
    // order, not by level.
    for (const auto& variable : session_->GetVariables()) {
      if (variable->GetType() == TSessionVar::kCohort) {
        cohorts.emplace_back(variable->GetName());
      }
    }
    AddGroup(text, "Cohort:", cohorts, true);
  }
  if (IsSurvivalOrMpSir(session_) && matrix_ != nullptr) {
    text += std::string(kCrLf) + matrix_->GetInformation() + kCrLf;
  }
  return text;
}

// Needs caseFile_ to be set; Fill calls it only then. The session may be null, which leaves out
// the information tokens and the sort part.
std::string TMtxInfoDialog::CaseFileInformation() const {
  std::string text;
  if (IsSurvivalOrMpSir(session_)) {
    const std::string information = caseFile_->GetInformation().GetCString();
    text += InformationToken(information, 2) + kCrLf + kCrLf;
    // Token 1 is added, after token 2, only for a selection by person.
    if (session_->IntParameter(session_parameters::kSelectionType) == selection_type::kPerson) {
      text += InformationToken(information, 1) + kCrLf + kCrLf;
    }
  }
  text += "Column:\t";
  for (int32_t field = 0; field < caseFile_->GetNumFields(); ++field) {
    // The tab after each line break lines the next name up under the first: fields Age and Sex
    // give "Column:", tab, Age, and Sex on the next line behind a tab.
    text += std::string(caseFile_->FieldGetInfo(field).GetName().GetCString()) + kCrLf + "\t";
  }
  text += kCrLf;
  if (session_ != nullptr) {
    // The row variables are the listing's sort keys; without them the text says "Not Sorted".
    const std::vector<std::string> sorted = VariableNames(*session_, TSessionVar::kRow);
    text += "Sort:\t";
    for (const std::string& name : sorted) {
      text += name + kCrLf + "\t";
    }
    if (sorted.empty()) {
      text += "Not Sorted\r\n";
    }
    text += kCrLf;
  }
  return text;
}

void TMtxInfoDialog::SetControlText(int id, const std::string& text) {
  if (id == kInformationId) {
    information_.SetText(text);
  } else {
    // No range check is made: id must lie between kDatabaseId and kRunTimeId here, or the index
    // leaves the vector.
    statics_[static_cast<size_t>(id - kDatabaseId)]->SetText(text);
  }
}

void TMtxInfoDialog::CmHelp() {
  ShowHelpTopic(this, "Matrix_Properties");
}

void TMtxInfoDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  // The base handler runs first so that the minimum set below has the last word. At scale 1.25 it
  // is 540 by 498.
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize.x = ScaledPixels(kMinimumWidth);
  info.ptMinTrackSize.y = ScaledPixels(kMinimumHeight);
}

void TMtxInfoDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  // A size message can arrive before the edit's window exists, when there is nothing to lay out.
  if (!information_.IsWindow()) {
    return;
  }
  const int margin = GetControlLeft(*this, kInformationId);
  const int buttonWidth = ScaledPixels(59);
  // The edit's left edge serves as the margin on all sides. With a width of 500, a margin of 10
  // and scale 1, the buttons start at 431 and the edit is 480 wide.
  const int buttonLeft = size.cx - (buttonWidth + margin);
  close_.MoveWindow(buttonLeft, GetControlTop(*this, IDOK), buttonWidth, ScaledPixels(23));
  help_.MoveWindow(buttonLeft, GetControlTop(*this, kHelpId), buttonWidth, ScaledPixels(23));
  const int databaseLeft = GetControlLeft(*this, kDatabaseId);
  statics_.front()->MoveWindow(databaseLeft, GetControlTop(*this, kDatabaseId),
                               buttonLeft - databaseLeft - ScaledPixels(5), ScaledPixels(26));
  const int informationTop = GetControlTop(*this, kInformationId);
  // The edit takes the remaining height down to the margin; the other controls moved here keep
  // their tops.
  information_.MoveWindow(margin, informationTop, size.cx - 2 * margin, size.cy - margin - informationTop);
  Invalidate();
}
