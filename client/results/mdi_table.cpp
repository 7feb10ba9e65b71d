#include "client/results/mdi_table.h"

#include <utility>

#include "client/results/case_list_save.h"
#include "client/shell/help_topics.h"
#include "client/shell/qel_app.h"
#include "engine/matrix/file_time_stamp.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file.h"
#include "library/io/qm_io_interface.h"
#include "platform/ui/cursor.h"
#include "platform/ui/win_values.h"

namespace {

// The windows without a file name made so far, plus one.
int32_t& NextWindowNumber() {
  static int32_t number = 1;
  return number;
}

// Deletes a file the window made; a file that cannot be deleted stays behind.
void DeleteQuietly(const std::string& name) {
  try {
    QmIOInterface::Delete(name.c_str());
  } catch (const QmException&) {
  }
}

}  // namespace

TTableWindowParts::TTableWindowParts(const TSession* session, std::unique_ptr<QmFile> file)
    : file_(std::move(file)), session_(session != nullptr ? std::make_unique<TSession>(*session) : nullptr) {}

TTableWindowParts::~TTableWindowParts() = default;

TMDITable::TMDITable(TMDIClient& parent, const TSession* session, std::unique_ptr<QmFile> file,
                     const std::string& fileName)
    : TTableWindowParts(session, std::move(file)),
      TMDIChild(parent, "", std::make_unique<TTableClient>(*file_)),
      client_(static_cast<TTableClient*>(GetClientWindow())) {
  CreateMenuAndGadgets();
  Grid().SetSession(session_.get());
  if (session_ != nullptr && session_->GetSessionType() == TSession::kRate) {
    return;
  }
  if (!fileName.empty()) {
    fileName_ = fileName;
    fileTimeStamp_ = GetFileTimeStamp(fileName_.c_str());
  } else if (session_ != nullptr) {
    tempFileName_ = file_->GetFullPath().GetCString();
  }
}

// A window that goes while its gadgets are in the bar takes them out first; its job's output goes with it.
TMDITable::~TMDITable() {
  if (gadgets_.IsShown()) {
    gadgets_.Hide();
  }
  if (!tempFileName_.empty()) {
    file_->Close();
    DeleteQuietly(tempFileName_);
  }
}

void TMDITable::CreateMenuAndGadgets() {
  SetIcon(kIcon);
  SetMenuDescr(TMenuDescr("TableMenu", 0, 1, 0, 1, 1, 0));
  gadgets_.AddButton(kSaveBitmap, kSave);
  gadgets_.AddSeparator();
  gadgets_.AddButton(kOptions, kOptions);
  gadgets_.AddSeparator();
  gadgets_.AddButton(kPrint, kPrint);
  gadgets_.AddSeparator();
}

// The grid sizes every column at its set-up; that is no change of the user's, so a listing just opened closes
// unasked.
void TMDITable::SetupWindow() {
  TMDIChild::SetupWindow();
  Grid().SetLayoutModified(false);
  windowNumber_ = NextWindowNumber();
  if (fileName_.empty()) {
    ++NextWindowNumber();
  }
  client_->SetHeaderLines(0, !GetTitle().empty(), false);
  SetupHeaderFooter();
  UpdateCaption();
  Grid().SetFocus();
  client_->FitWindowToGrid();
}

std::string TMDITable::GetInformation(int32_t) {
  return Grid().GetFootnotes();
}

std::string TMDITable::GetTitle() {
  return Grid().GetTitle();
}

void TMDITable::SetupHeaderFooter() {
  // The grid gives both parts with their "~" already turned into line ends.
  const std::string title = GetTitle();
  const std::string footnotes = GetInformation(-1);
  client_->TitleStatic().SetText(title);
  client_->FootnoteStatic().SetText(footnotes);
  client_->ShowTitles(!title.empty());
  client_->ShowFootnotes(!footnotes.empty());
}

void TMDITable::UpdateCaption() {
  const std::string number = std::to_string(windowNumber_);
  if (!fileName_.empty()) {
    SetCaption(NameAndExtension(fileName_));
  } else if (session_ == nullptr) {
    SetCaption(NameAndExtension(file_->GetFullPath().GetCString()));
  } else if (session_->GetSessionType() == TSession::kRate) {
    SetCaption("MP-SIR Rates-" + number);
  } else if (session_->GetSessionType() == TSession::kSurvival) {
    SetCaption(std::string("Survival Case Listing ") + " Matrix-" + number);
  } else if (session_->GetSessionType() == TSession::kMpSir) {
    SetCaption(std::string("MP-SIR Case Listing ") + " Matrix-" + number);
  } else {
    QmString kind;
    session_->GetSessionTypeName(kind);
    SetCaption(std::string(kind.GetCString()) + " Matrix-" + number);
  }
}

bool TMDITable::ReportFileChanged(const char* operation) {
  if (fileName_.empty() || GetFileTimeStamp(fileName_.c_str()) == fileTimeStamp_) {
    return false;
  }
  if (operation != nullptr) {
    MessageBox(kFileChangedText, std::string("Unable To ") + operation, MB_OK | MB_ICONEXCLAMATION);
  }
  return true;
}

void TMDITable::EvMDIActivate(HWND activated, HWND deactivated) {
  TMDIChild::EvMDIActivate(activated, deactivated);
  if (activated == GetHandle()) {
    gadgets_.Show(kContextHelp);
    Grid().Invalidate(true);
  } else if (gadgets_.IsShown()) {
    gadgets_.Hide();
  }
}

bool TMDITable::EvNCActivate(bool active) {
  Grid().ResetMouseState();
  return TMDIChild::EvNCActivate(active);
}

// The window closes after this handler has returned.
void TMDITable::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  if (!ForwardSystemClose(*this, cmdType, kCloseChild)) {
    TMDIChild::EvSysCommand(cmdType, point);
  }
}

void TMDITable::EvHelp(const THelpInfo&) {
  ShowHelpTopic(this, kHelpTopic);
  ReportFileChanged("Proceed");
}

void TMDITable::CmContextHelp() {
  EvHelp(THelpInfo());
  ReportFileChanged("Proceed");
}

TResult TMDITable::EvCommand(uint32_t id, HWND control, uint32_t notifyCode) {
  if (id == static_cast<uint32_t>(TTableClient::kGridId) && control != nullptr) {
    if (notifyCode == TDataTable::kColumnHeaderMenu) {
      ShowColumnMenu(Grid().GetPendingColumn());
    } else if (notifyCode == TDataTable::kRowHeaderMenu) {
      ShowRowMenu(Grid().GetPendingRow());
    }
    return 0;
  }
  return TMDIChild::EvCommand(id, control, notifyCode);
}

// A plain data file without a session has nothing to save and closes unasked.
bool TMDITable::CanClose() {
  if (session_ == nullptr || ReportFileChanged(nullptr)) {
    return true;
  }
  if (!fileName_.empty() && !Grid().IsLayoutModified()) {
    return true;
  }
  const int answer =
      MessageBox("Matrix \"" + GetCaption() + "\" has been modified. Would you like to save the changes?", "Orbalux",
                 MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) {
    return fileName_.empty() ? SaveMatrixAs() : SaveMatrix(fileName_);
  }
  return answer == IDNO;
}

void TMDITable::CmSave() {
  if (fileName_.empty()) {
    SaveMatrixAs();
  } else if (!ReportFileChanged("Save Matrix")) {
    SaveMatrix(fileName_);
  }
}

void TMDITable::CmSaveAs() {
  if (!ReportFileChanged("Save Matrix")) {
    SaveMatrixAs();
  }
}

// The save writes beside the chosen file and replaces it only once the new one reads back, so a chosen file that
// exists is neither deleted first nor lost when the save fails.
bool TMDITable::SaveMatrixAs() {
  try {
    TQelApp& app = *GetQelApp();
    app.SetFileFilter("Case Listing Matrix Files (*.vlm)|*.vlm|");
    TOpenSaveData& data = app.GetDialogData();
    data.DefExt = "vlm";
    data.FilterIndex = 1;
    data.FileName = fileName_;
    if (!app.SaveFileDialog(this)) {
      return false;
    }
    if (TWindow* frame = app.GetMainWindow()) {
      frame->UpdateWindow();
    }
    return SaveMatrix(data.FileName);
  } catch (const QmException& exception) {
    MessageBox(std::string("ALERT:\n\n") + exception.GetErrorMessage(), "Error", MB_OK | MB_ICONEXCLAMATION);
  } catch (...) {
    MessageBox("ALERT:\n\nAn unknown error occured while saving the file.", "Error", MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

// The layout-modified flag is cleared only by a save that succeeded: a failed one keeps the question at closing.
bool TMDITable::SaveMatrix(const std::string& fileName) {
  auto* listing = dynamic_cast<CBFFile*>(file_.get());
  if (listing == nullptr || session_ == nullptr) {
    return false;
  }
  TWaitCursor wait;
  Grid().StoreColumnOrder();
  TWindow* frame = GetApplication() != nullptr ? GetApplication()->GetMainWindow() : nullptr;
  const bool saved =
      SaveCaseListMatrix(frame != nullptr ? frame : this, fileName.c_str(), listing, session_.get(), false);
  if (saved) {
    if (TQelApp* app = GetQelApp()) {
      app->AddFile(fileName);
    }
    fileName_ = fileName;
    fileTimeStamp_ = GetFileTimeStamp(fileName_.c_str());
    UpdateCaption();
    if (!tempFileName_.empty()) {
      DeleteQuietly(tempFileName_);
      tempFileName_.clear();
    }
    Grid().SetLayoutModified(false);
  }
  Grid().BuildConverters();
  return saved;
}
