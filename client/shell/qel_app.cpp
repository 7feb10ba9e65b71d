#include "client/shell/qel_app.h"

#include <algorithm>

#include "platform/ui/modal_host.h"

TQelApp::TQelApp(const std::string& name, const char* keyName, int maxFiles)
    : TApplication(name), TRegRecentFiles(keyName, maxFiles), printer_(std::make_unique<TPrinter>()) {
  dialogData_.Flags =
      OFN_LONGNAMES | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  dialogData_.MaxFileChars = 1024;
}

TQelApp::~TQelApp() = default;

bool TQelApp::OpenFileDialog(TWindow* owner) {
  return RunFileDialog(owner, false);
}

bool TQelApp::SaveFileDialog(TWindow* owner) {
  return RunFileDialog(owner, true);
}

bool TQelApp::RunFileDialog(TWindow* owner, bool save) {
  dialogData_.InitialDir = initialDir_;
  const bool chosen =
      save ? GetModalHost().SaveFileDialog(owner, dialogData_) : GetModalHost().OpenFileDialog(owner, dialogData_);
  if (chosen) {
    initialDir_.clear();
  }
  return chosen;
}

void TQelApp::SetFileFilter(const std::string& filter) {
  std::string parts = filter;
  std::replace(parts.begin(), parts.end(), '\0', '|');
  dialogData_.Filter = parts;
}

const TResponseTable& TQelApp::Table() {
  static const TResponseTableFor<TQelApp> table({&TApplication::Table(), &TRegRecentFiles::Table()}, {});
  return table;
}

TQelApp* GetQelApp() {
  return dynamic_cast<TQelApp*>(TApplication::Current());
}
