// "Edit Variable" ("DictionaryModifyBox"): the editor of grouped variables. It lists the base variable's labelled
// codes and, when the base format's first line is an all-values line ("* 000-127"), takes typed code ranges too;
// the user turns the selection into named groupings, orders, indents and renames them, and OK writes the
// variable's format (one line per grouping) back into the editing request, which the caller applies. Also the
// editor of MP-SIR event variables over a grouped base event variable, whose OK ends in the event dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dictionary/base_edit_variable_dialog.h"
#include "engine/subset/code_ranges.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_control.h"
#include "platform/ui/win_values.h"

class QmFormatLine;

class TEditVariableDialog : public TBaseEditVariableDialog {
 public:
  static constexpr int kSelectedId = 109;
  static constexpr int kValuesId = 111;
  static constexpr int kUpdateId = 103;
  static constexpr int kAddId = 104;
  static constexpr int kUnlabeledGroupId = 105;
  static constexpr int kRangeLabelId = 106;
  static constexpr int kRangeId = 107;
  static constexpr int kSelectedLabelId = 108;
  static constexpr int kUpId = 112;
  static constexpr int kDownId = 113;
  static constexpr int kIndentId = 114;
  static constexpr int kUnindentId = 115;
  static constexpr int kRenameId = 116;
  static constexpr int kDeleteId = 117;
  static constexpr int kCountId = 118;
  static constexpr int kAddAllId = 119;
  static constexpr int kAddRestId = 120;
  static constexpr int kDescriptionId = 121;
  static constexpr int kEditDescriptionId = 122;
  static constexpr int kSaveId = 123;
  static constexpr int kCategoryId = 127;
  static constexpr int kHelpId = IDHELP;

  TEditVariableDialog(TWindow* parent, TVELLDialog& session, DictUpdateStruct& request,
                      const std::string& templateName = "DictionaryModifyBox");

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

  // The codes no grouping uses: the typed part as a display code text, the labelled part as runs of positions.
  TGrouping GetMissingValues() const;

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvGetMinMaxInfo(TMinMaxInfo& info) override;
  void CmOk() override;
  void RenameStarting() override;
  // Delete deletes the selected groupings, Ctrl+A selects them all.
  bool GroupingKey(uint32_t key) override;

 private:
  // Opening and reading (edit_variable_groupings.cpp).
  void FillValues();
  void FillGroupings();
  TGrouping CreateValueArray(const QmFormatLine& line) const;
  // The code text converted between display (direction 1) and stored form (0); false when it does not convert.
  bool Convert(std::string& text, int16_t direction) const;
  // A stored code range as display text, zero-padded; stored form when it does not convert.
  std::string DisplayCodes(const std::vector<TCodeRange>& ranges) const;
  // The typed code text's stored ranges, in order; none when it does not convert.
  std::vector<TCodeRange> StoredRanges(const std::string& typed) const;
  bool HasAllValues() const { return !allValues_.empty(); }

  // Selections (edit_variable_groupings.cpp).
  bool ValidateSelectedText();
  TGrouping GroupingOfSelection() const;
  void ShowGrouping(int row);
  void AddAllOrRest(bool rest);
  // The format line's value text of a grouping; empty when it holds no code.
  std::string ValueText(const TGrouping& grouping) const;
  bool BuildFormat(const std::string& name);

  // Commands (edit_variable_dialog.cpp).
  void CmAdd();
  void CmUpdate();
  void CmAddAll();
  void CmAddRest();
  void CmUp();
  void CmDown();
  void CmIndent();
  void CmUnindent();
  void CmRename();
  void CmDelete();
  void CmEditDescription();
  void CmHelp();
  void LvnItemChanged(TLwNotify& notify);
  void UpdateButtons();
  void UpdateAddButtons();
  // The hourglass and the lists' repainting switched off while a bulk change runs.
  void SetRedraw(bool redraw);

  TEdit selected_;
  TListBox values_;
  TComboBox category_;
  TCheckBox save_;
  TButton update_;
  TButton add_;
  TButton up_;
  TButton down_;
  TButton indent_;
  TButton unindent_;
  TButton rename_;
  TButton delete_;
  TButton addAll_;
  TButton addRest_;
  TButton editDescription_;
  TButton ok_;
  TButton cancel_;
  TButton help_;
  TStatic count_;
  TStatic range_;
  TStatic rangeLabel_;
  TStatic selectedLabel_;
  TGroupBox unlabeledGroup_;
  TStatic nameLabel_;
  TStatic categoryLabel_;
  TStatic descriptionLabel_;
  TStatic groupingsLabel_;
  TStatic valuesLabel_;
  int16_t conversionType_ = 0;
  int16_t conversionOffset_ = 0;
  int16_t conversionMin_ = 0;
  int16_t conversionMax_ = 0;
  bool refresh_ = true;
  // The all-values line's text ("000-127") and its stored codes; the width every code text is padded to.
  std::string allValues_;
  std::vector<TCodeRange> allRanges_;
  int codeWidth_ = 0;
  TLabelledCodes labelled_;
  std::vector<std::string> labels_;
  // The event marks read at construction, given to the groupings read from the format.
  std::vector<bool> pendingMarks_;
};
