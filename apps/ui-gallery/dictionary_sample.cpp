#include "apps/ui-gallery/dictionary_sample.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <string>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/dictionary/dictionary_templates.h"
#include "client/dictionary/find_var_dialog.h"
#include "client/dictionary/ob_subset.h"
#include "client/dictionary/search_dlg.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "platform/ui/application.h"
#include "platform/ui/list_box.h"

namespace {

void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
}

bool Save(TDialog& dialog, const QString& folder, const char* name) {
  Pump();
  const QPixmap picture = dialog.GetWidget()->grab();
  dialog.Destroy();
  return SavePicture(picture, folder, name);
}

}  // namespace

bool WriteDictionaryPictures(const QString& folder) {
  QTemporaryDir temp;
  if (!temp.isValid()) {
    return false;
  }
  TObData catalogue;
  if (!OpenSampleRegistry(temp.path().toStdString(), 200, 1, catalogue)) {
    return false;
  }
  QmIniSection* section = catalogue.GetSectionByID(1, kDatabaseList);
  TObDatabase database(catalogue);
  if (section == nullptr || !database.Open(*section, 0)) {
    return false;
  }
  RegisterDictionaryTemplates();
  bool written = true;
  {
    TFindVarDialog find(nullptr, database);
    find.Create();
    find.SetDlgItemText(TFindVarDialog::kSearchId, "lung");
    written = Save(find, folder, "find-variable.png") && written;
  }
  {
    TObSubset subset;
    subset.SetStatements(&database, TObSubset::kListingSelection,
                         "({Tumour.Primary Site} = 'Lung and Bronchus'\r\nOR {Tumour.Stage} = 'Distant')\r\n"
                         "AND {Demographics.Sex} = 'Female'",
                         "", false);
    subset.Init(nullptr, "Case Selection", 0, true, true, true);
    TSearchDlg editor(nullptr, subset);
    editor.Create();
    if (auto* statements = dynamic_cast<TListBox*>(editor.ChildWithId(TSearchDlg::kStatementId))) {
      statements->SetSel(2, true);
      editor.SendMessage(WM_COMMAND, MAKEWPARAM(TSearchDlg::kStatementId, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(statements->GetHandle()));
    }
    written = Save(editor, folder, "selection-statement.png") && written;
  }
  database.Close();
  catalogue.Clear();
  return written;
}
