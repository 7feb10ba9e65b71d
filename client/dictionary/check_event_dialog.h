// "MP-SIR Event Variable" ("DictEventVarBox"): names an MP-SIR event variable, a copy of the referent-rate base's
// event variable, and marks which of its events MP-SIR tables show by default. It works on an editing request of
// the event-variable category; OK stores the name, the default events (as a range list of line numbers) and the
// Save to Dictionary wish in it, and the caller applies it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/shell/resize_dialog.h"
#include "platform/ui/button.h"
#include "platform/ui/check_list.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class TVELLDialog;
struct DictUpdateStruct;

class TCheckEventDialog : public TResizeDialog {
 public:
  static constexpr int kEventsId = 103;
  static constexpr int kNameId = 104;
  static constexpr int kAllId = 101;
  static constexpr int kClearId = 102;
  static constexpr int kSaveId = 123;
  static constexpr int kHelpId = IDHELP;
  // The name's limit, the terminating zero counted.
  static constexpr int kNameLimit = 42;

  // A new event variable's format becomes a copy of the base's at once.
  TCheckEventDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                    const std::string& templateName = "DictEventVarBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  void CmOk() override;

 private:
  bool IsNewVariable() const;
  void CmAll();
  void CmClear();
  void CmHelp();

  TVELLDialog& session_;
  DictUpdateStruct& request_;
  TEdit name_;
  TCheckList events_;
  TCheckBox save_;
  TButton all_;
  TButton clear_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  TStatic nameLabel_;
  TStatic eventsLabel_;
  std::vector<std::unique_ptr<TCheckListItem>> items_;
};
