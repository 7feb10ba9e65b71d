// The window side of the session subset: the page's read-only box and the statement editor.
#include "client/dictionary/ob_subset_ui.h"

#include "client/dictionary/search_dlg.h"
#include "client/dictionary/statement_edits.h"

void TObSubsetUI::Init(TWindow* parent, const char* title, int controlId, bool allowNotEqual, bool allowEmpty,
                       bool allowSeveralLines) {
  parent_ = parent;
  SetTitle(title);
  SetFlags(allowNotEqual, allowEmpty, allowSeveralLines);
  if (controlId != 0) {
    auto edit = std::make_shared<TROEdit>(parent, controlId);
    TROEdit* box = edit.get();
    displayEdit_ = edit;
    SetDisplay([box](const char* text) { box->SetText(text); });
  }
}

bool TObSubsetUI::Edit() {
  TSearchDlg dialog(parent_, *this);
  if (dialog.Execute() != IDOK) {
    return false;
  }
  ShowEntered();
  return true;
}
