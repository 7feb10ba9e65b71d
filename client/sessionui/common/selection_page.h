// TSelectionPage: the Selection page that the frequency and case-listing session dialogs share. It edits the main
// selection statement, the four standard selections a database may offer (malignant behaviour, male or female
// sex, known age, cases of the limited-use database) and person selection: an index record chosen by the main
// selection, an optional narrowing by a count of the person's other matching records (with its own statement), and
// which of a person's records enter the result. The kinds' pages add their help topic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/common/standard_selection_page.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/static_control.h"
#include "platform/ui/up_down.h"

class TSelectionPage : public TStandardSelectionPage {
 public:
  static constexpr int kMainId = 110;
  static constexpr int kEditMainId = 111;
  static constexpr int kClearMainId = 112;
  static constexpr int kPersonGroupId = 113;
  static constexpr int kNarrowId = 114;
  static constexpr int kNarrowLabelId = 115;
  static constexpr int kIndexLabelId = 116;
  static constexpr int kOperatorId = 117;
  static constexpr int kSpinnerId = 118;
  static constexpr int kCountId = 119;
  static constexpr int kRecordKindId = 120;
  static constexpr int kMatchingLabelId = 121;
  static constexpr int kPersonId = 122;
  static constexpr int kEditPersonId = 123;
  static constexpr int kClearPersonId = 124;
  static constexpr int kFirstMatchId = 125;
  static constexpr int kIncludeLabelId = 126;
  static constexpr int kInclusionId = 127;
  static constexpr int kStandardGroupId = 128;
  static constexpr int kMalignantId = 129;
  static constexpr int kSexId = 130;
  static constexpr int kKnownAgeId = 131;
  static constexpr int kLimitedUseId = 132;

  explicit TSelectionPage(const std::string& templateName);

  bool LoadFromSession() override;
  // False when either selection could not be stored; every other setting is stored regardless.
  bool SaveToSession() override;
  // Raises xCancelDatabaseChange when the user keeps person selection on a database that cannot do it.
  void DatabaseChanged() override;

  bool IsPersonSelection() const noexcept { return personSelection_; }
  // The Session menu's "Person Selection" command.
  void TogglePersonSelection();

  TObSubset& GetMainSelection() noexcept { return main_; }
  TObSubset& GetPersonSelection() noexcept { return person_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  bool IsFrequency() const;
  void UpdateControls();
  // Places the controls for the page's client size and the person-selection switch.
  void Layout(int width, int height);
  void Relayout();
  // Checks both statements against the database and reports the variables that are missing or rejected.
  void VerifySelections();
  void EditSelection(TObSubsetUI& subset, const char* keyList, uint32_t mask);
  void ClearSelection(TObSubset& subset);
  // Whether the database asks for one record per person.
  bool SelectsFirstMatchingRecord() const;

  void CmEditMain();
  void CmEditPerson();
  void CmClearMain();
  void CmClearPerson();
  void CmNarrow();
  void CheckMatchCount();
  bool EvCountStep(TNmUpDown& step);

  TObSubsetUI main_;
  TObSubsetUI person_;
  TButton editMain_;
  TButton clearMain_;
  TGroupBox personGroup_;
  TCheckBox narrow_;
  TStatic narrowLabel_;
  TStatic indexLabel_;
  TComboBox operator_;
  TEdit count_;
  TUpDown spinner_;
  TComboBox recordKind_;
  TStatic matchingLabel_;
  TButton editPerson_;
  TButton clearPerson_;
  TCheckBox firstMatch_;
  TStatic includeLabel_;
  TComboBox inclusion_;
  TGroupBox standardGroup_;
  bool personSelection_ = false;
  // While the page loads, the texts it sets are no change of the user's: the session is not marked edited.
  bool loading_ = false;
};
