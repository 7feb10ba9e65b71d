// TPopulationSelectionPage: the Selection page of the kinds that count populations beside cases (rates and
// prevalence). Cases and populations must match, so the selection is split by what each kind of file can answer:
// one statement on the age fields (standard populations, populations and cases), one on the other population fields
// (populations and cases) and one on the fields only the cases have, each under its caption with its Edit... and
// Clear buttons. The three share the height below the standard selections that the page's own row at the foot
// leaves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/common/standard_selection_page.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"

class QmField;

class TPopulationSelectionPage : public TStandardSelectionPage {
 public:
  static constexpr int kAgeCaptionId = 100;
  static constexpr int kAgeId = 101;
  static constexpr int kEditAgeId = 102;
  static constexpr int kClearAgeId = 103;
  static constexpr int kPopulationCaptionId = 104;
  static constexpr int kPopulationId = 105;
  static constexpr int kEditPopulationId = 106;
  static constexpr int kClearPopulationId = 107;
  static constexpr int kCaseCaptionId = 108;
  static constexpr int kCaseId = 109;
  static constexpr int kEditCaseId = 110;
  static constexpr int kClearCaseId = 111;

  TObSubset& GetAgeSelection() noexcept { return age_; }
  TObSubset& GetPopulationSelection() noexcept { return population_; }
  TObSubset& GetCaseSelection() noexcept { return case_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  // The age statement refuses "not equal" and keeps to one line when plainAge is true.
  TPopulationSelectionPage(const std::string& templateName, int standardGroupId, const std::array<int, 4>& boxIds,
                           bool plainAge);

  void EvSize(uint32_t sizeType, const TSize& size) override;
  // The height the page's row at the foot takes from the statements, and its placing.
  virtual int FootHeight() const = 0;
  virtual void PlaceFoot(const TSize& size) = 0;

  // Whether the statement editor of the Edit... button offers the field (null when the database does not know the
  // name) of that name.
  virtual bool EditorOffers(int buttonId, const QmField* field, const char* name) = 0;
  // Whether a field defined by selection statements over other fields is judged by those fields.
  virtual bool JudgesMergedByUsedFields(int buttonId) const = 0;
  // True, after the page's message, when the statement of the Edit... button may not be edited now.
  virtual bool RefusesEdit(int /*buttonId*/) { return false; }

  // The three statements from the session's subsets, and into the session (replacing all its subsets); false when
  // one could not be stored.
  void LoadStatements();
  bool StoreStatements();
  void UpdateClearButtons();
  bool VerifySelections();
  // The statement of an Edit... or Clear button.
  TObSubsetUI& SubsetOf(int buttonId);
  void ClearSelection(int buttonId);
  // The name by which a field is judged: its mapped name, else its own.
  static const char* JudgedName(const QmField& field);

  TStatic ageCaption_;
  TStatic populationCaption_;
  TStatic caseCaption_;

 private:
  void EditSelection(int buttonId);
  void CmEditAge() { EditSelection(kEditAgeId); }
  void CmEditPopulation() { EditSelection(kEditPopulationId); }
  void CmEditCase() { EditSelection(kEditCaseId); }
  void CmClearAge() { ClearSelection(kClearAgeId); }
  void CmClearPopulation() { ClearSelection(kClearPopulationId); }
  void CmClearCase() { ClearSelection(kClearCaseId); }

  TObSubsetUI age_;
  TObSubsetUI population_;
  TObSubsetUI case_;
  TButton editAge_;
  TButton clearAge_;
  TButton editPopulation_;
  TButton clearPopulation_;
  TButton editCase_;
  TButton clearCase_;
  TGroupBox standardGroup_;
};
