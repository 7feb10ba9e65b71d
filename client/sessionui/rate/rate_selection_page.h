// TRateSelectionPage: the Selection page of rate sessions. Cases and populations must match, so a rate session
// holds three selection statements, each on the fields the files it applies to can answer: one on age fields
// (standard populations, populations and cases), one on the other population fields (populations and cases) and one
// on the fields only the cases have. Beside them: the database's standard selections and the first matching record
// per person.
#pragma once

#include "client/sessionui/common/population_selection_page.h"
#include "platform/ui/button.h"

class TRateSelectionPage : public TPopulationSelectionPage {
 public:
  static constexpr int kFirstMatchId = 112;
  static constexpr int kStandardGroupId = 113;
  static constexpr int kMalignantId = 114;
  static constexpr int kSexId = 115;
  static constexpr int kKnownAgeId = 116;
  static constexpr int kLimitedUseId = 117;

  TRateSelectionPage();

  bool LoadFromSession() override;
  // False when a statement could not be stored; every other setting is stored regardless.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int FootHeight() const override;
  void PlaceFoot(const TSize& size) override;
  bool EditorOffers(int buttonId, const QmField* field, const char* name) override;
  bool JudgesMergedByUsedFields(int /*buttonId*/) const override { return true; }
  // The age statement of MP-SIR referent rates: the database's age variable cannot select.
  bool RefusesEdit(int buttonId) override;

 private:
  void UpdateSelectionButtons();
  void SetSearchCaptions();
  // Whether a field name may be used in the statement of the button.
  bool FieldPasses(int buttonId, const char* name);

  TCheckBox firstMatch_;
};
