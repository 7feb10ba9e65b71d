// "Export MP-SIR Rates" ("ExportMPSIRRateBox"): asks for the title of a referent-rate table made from a rate result
// and the local data location (a folder with a database.ini) it goes into. It refuses a missing title, a server
// location, a location without write access, the location of the supplied databases and a title the location
// already uses; a new folder gets a database.ini at once. The caller exports after OK with GetTitle and
// GetDataLocation.
#pragma once

#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/win_values.h"

class TExportMPSIRRateDialog : public TDialog {
 public:
  static constexpr int kTitleId = 100;
  static constexpr int kLocationId = 101;
  static constexpr int kBrowseId = 102;
  static constexpr int kHelpId = IDHELP;

  // title: the proposed title, or null; dataLocation: the location the table must go into, or null to let the user
  // choose among the local data locations of the preferences.
  TExportMPSIRRateDialog(TWindow* parent, const char* title, const char* dataLocation);

  // After OK: the title, trimmed, and the data location, ending in a separator.
  const QmString& GetTitle() const { return title_; }
  const QmString& GetDataLocation() const { return dataLocation_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();
  void CmBrowse();
  // The local data locations of the preferences, each once.
  void ListLocations();
  void AddLocation(const QmString& location);
  // Whether the table may go into the location (its database.ini created when missing).
  bool CheckDataLocation(const QmString& location);
  // Whether database.ini of the location already has a referent-rate table of the title; false with an alert
  // when the file cannot be read.
  bool CheckTitleUnused(const QmString& location);
  // Tells that database.ini could not be read.
  void UnreadableIni(const QmException& exception);
  void Alert(const std::string& text, const char* caption);

  TEdit titleEdit_;
  TComboBox locations_;
  TButton browse_;
  QmString title_;
  QmString dataLocation_;
  std::string initialTitle_;
  bool fixedLocation_;
};
