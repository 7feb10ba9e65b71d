// TRejectedVarDialog ("RejectedVarBox", caption "Invalid Variable Definitions"): lists the variables of a variable
// counter that a check found not valid for the selected database (every variable when none was rejected), with
// their base variables, where they are used and their problems, and, per variable, the groupings with invalid
// values, which Copy puts on the clipboard as "grouping - value" lines. It reads the counter and never changes it.
// The program's database UI runs it for the counter's report in its dialog form.
#pragma once

#include <cstdint>
#include <string>

#include "client/shell/multi_column_list.h"
#include "client/shell/resize_dialog.h"
#include "library/core/qm_string.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/static_control.h"

class TVarCounter;

class TRejectedVarDialog : public TResizeDialog {
 public:
  static constexpr int kVariablesId = 260;
  static constexpr int kValuesId = 261;
  static constexpr int kHeaderId = 262;
  static constexpr int kSecondTextId = 263;
  static constexpr int kValuesCaptionId = 264;
  static constexpr int kCopyId = 265;
  // The columns of the variables list; "Problem" follows "Base Variable" without the used-in column.
  static constexpr int kOrderColumn = 0;

  // ask: Yes and No replace OK; offerCancel: Cancel is shown. caption null or empty keeps the template's.
  TRejectedVarDialog(TWindow* parent, const TVarCounter& counter, const char* caption, bool ask, bool offerCancel,
                     const std::string& templateName = "RejectedVarBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;

 private:
  bool ShowsValues() const;
  void FillVariables();
  // The values list of the selected variable.
  void ShowValues();
  void VariableChanged(TLwNotify& notify);
  TResult EvShowValues(WPARAM wParam, LPARAM lParam);
  void CmCopy();
  void CmYes();
  void CmNo();

  const TVarCounter& counter_;
  TMultiColumnList variables_;
  TMultiColumnList values_;
  TStatic header_;
  TStatic secondText_;
  TStatic valuesCaption_;
  TButton copy_;
  TButton ok_;
  TButton yes_;
  TButton no_;
  TButton cancel_;
  TFont boldFont_;
  QmString caption_;
  bool ask_;
  bool offerCancel_;
};
