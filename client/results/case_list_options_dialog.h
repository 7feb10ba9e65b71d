// "Matrix Options" ("MatrixCaseOptionsBox") of a case-listing window: the listing's title text, which fields are
// displayed and in which order (two lists, hidden fields kept in field order), and the switches for titles,
// footnotes and the shading of a person's records. On OK with a change the title goes into the file's information
// text; the order and the switches go to the caller's variables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/list_box.h"
#include "platform/ui/win_values.h"

class QmFile;

class TCaseListOptionsDialog : public TDialog {
 public:
  static constexpr int kTitlesId = 100;
  static constexpr int kDisplayedId = 102;
  static constexpr int kShowSelectedId = 103;
  static constexpr int kShowAllId = 104;
  static constexpr int kHideSelectedId = 105;
  static constexpr int kHideAllId = 106;
  static constexpr int kUpId = 107;
  static constexpr int kDownId = 108;
  static constexpr int kHiddenId = 109;
  static constexpr int kShadeId = 111;
  static constexpr int kDisplayTitlesId = 112;
  static constexpr int kDisplayFootnotesId = 113;
  static constexpr int kHelpId = IDHELP;
  // The most characters of the titles taken.
  static constexpr size_t kMostTitleCharacters = 511;

  // order: the displayed fields in their order, rewritten on OK; the three switches likewise.
  TCaseListOptionsDialog(TWindow* parent, QmFile& file, std::vector<int32_t>& order, bool& shadeByPerson,
                         bool& displayTitles, bool& displayFootnotes);

  bool IsChanged() const { return changed_; }
  // The title text as stored from the edit's text: "~" typed becomes "-", line ends "~" (an empty line between
  // two adds none), no "~" at the end; a typed part separator "<|" becomes "< |".
  static std::string StoredTitle(const std::string& edited);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void ShowSelected();
  void ShowAll();
  void HideSelected();
  void HideAll();
  void MoveUp() { MoveSelected(-1); }
  void MoveDown() { MoveSelected(1); }
  void MoveSelected(int step);
  void UpdateButtons();
  void CmHelp();
  void ShadeClicked();
  void TitlesClicked();
  void FootnotesClicked();
  void TitlesChanged();
  // Moves the entries at indexes (in list order) of from into to: into the hidden list by field number, into the
  // displayed list before its first selected entry or at its end.
  void MoveEntries(TListBox& from, TListBox& to, const std::vector<int>& indexes);
  void InsertEntry(TListBox& list, int index, int32_t field);

  QmFile& file_;
  std::vector<int32_t>& order_;
  TEdit titles_;
  TListBox displayed_;
  TListBox hidden_;
  TButton showSelected_;
  TButton showAll_;
  TButton hideSelected_;
  TButton hideAll_;
  TButton up_;
  TButton down_;
  TCheckBox shade_;
  TCheckBox displayTitlesBox_;
  TCheckBox displayFootnotesBox_;
  bool changed_ = false;
  bool& shadeByPerson_;
  bool& displayFootnotes_;
  bool& displayTitles_;
  bool shadeSwitch_ = false;
  bool footnotesSwitch_ = false;
  bool titlesSwitch_ = false;
};
