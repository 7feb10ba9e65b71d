// TSrvTablePage: the Table page of survival sessions. Its axes shape the cumulative summary tables; cause-of-death
// definitions are never offered as table variables. Sessions whose interval dimension was "not applicable" load
// with their last page variables turned into rows. A session file may place a variable the period method calculates
// on an axis, which no page makes: the page shows it there, and refuses to store it in the sentence a run of the file
// gives.
#pragma once

#include <memory>

#include "client/sessionui/common/table_page.h"
#include "engine/session/session.h"

class TSrvTablePage : public TTablePage {
 public:
  TSrvTablePage();

  bool LoadFromSession() override;
  // Refuses the store while an axis holds a variable the period method calculates, as the loaded session placed it.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The page variables of an old session without an interval dimension as rows; the summary table follows its
  // intervals.
  void ConvertPageVariables();
  // The base's reload with the cause-of-death definitions and calculated ages hidden.
  template <class Load>
  void WithDefinitionsHidden(Load load);

  // The session as loaded when it placed a variable the period method calculates on an axis; else null.
  std::unique_ptr<TSession> loaded_;
};
