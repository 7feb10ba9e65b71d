// TPrevSelectionPage: the Selection page of prevalence sessions. Populations are counted at the prevalence date, so
// the selection is split by what each kind of file can answer: one statement on the age at the prevalence date
// (standard populations, populations and cases), one on the other population fields (populations and cases) and one
// on the fields only the cases have. Beside them: the database's standard selections and the multiple-primary
// option, which chooses the tumours a person counts with.
#pragma once

#include <cstdint>

#include "client/sessionui/common/population_selection_page.h"
#include "client/shell/url_static.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class QmField;

class TPrevSelectionPage : public TPopulationSelectionPage {
 public:
  static constexpr int kMultiplePrimaryLabelId = 112;
  static constexpr int kMultiplePrimaryId = 113;
  static constexpr int kMultiplePrimaryLinkId = 114;
  static constexpr int kStandardGroupId = 115;
  static constexpr int kMalignantId = 116;
  static constexpr int kDeathCertificateId = 117;
  static constexpr int kSexId = 118;
  static constexpr int kKnownAgeId = 119;
  static constexpr int kLimitedUseId = 120;

  // The string resources of the multiple-primary options: 7000 + the option's number.
  static constexpr uint32_t kFirstOptionString = 7000;
  static constexpr int32_t kAllTumors = 1;

  TPrevSelectionPage();

  bool LoadFromSession() override;
  // False when a statement could not be stored; every other setting is stored regardless.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // Whether "All Tumors Matching Selection Criteria" is chosen.
  bool IsAllTumorsSelected() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int FootHeight() const override;
  void PlaceFoot(const TSize& size) override;
  bool EditorOffers(int buttonId, const QmField* field, const char* name) override;
  bool JudgesMergedByUsedFields(int buttonId) const override { return buttonId != kEditAgeId; }
  // The standard boxes, and the death-certificate box checked when the database has the reporting source.
  void ShowStandardSelections() override;

 private:
  // The options the database offers, the given one selected (or, with an alert, the first).
  void FillMultiplePrimaryList(int32_t option);
  void UpdateSelectionCaptions();
  // Whether a field (judged by its mapped name, else its own) may be used in the statement of the Edit... button.
  bool FieldPasses(int buttonId, const QmField& field);

  void CmDeathCertificate();
  void CmMultiplePrimaryChanged();

  TStatic multiplePrimaryLabel_;
  TComboBox multiplePrimary_;
  TURLStatic multiplePrimaryLink_;
  TCheckBox deathCertificate_;
};
