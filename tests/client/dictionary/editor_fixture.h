// What the variable editors' tests share: session windows on the generated database with the dictionary's
// templates, and an MP-SIR referent-rate table whose event variable "Events" groups five primary sites, merged (by
// statements) or grouped (by codes; the rate base adds the database's other sites and "All Events (system
// added)").
#pragma once

#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "engine/catalog/database_services.h"
#include "tests/client/sessionui/common/session_fixture.h"

namespace session_test {

class EditorFixture : public SessionFixture {
 protected:
  EditorFixture();
  ~EditorFixture() override;

  // A session window of an MP-SIR session whose database has the referent-rate table opened.
  TTestSessionWindow& RateWindow(bool merged);
  // The texts and check marks of a check list of the dialog.
  static std::vector<std::string> Checked(TDialogDriver& d, int id);
  // A database whose user dictionary cannot be written (its section names none), as ID 9.
  void AddReadOnlyDatabase();

 private:
  class TCaseListReader : public TRateTableReader {
   public:
    bool OpenRateTable(const char* fileName, TSession& session, CBFFile& file) override;
  };
  TCaseListReader reader_;
  std::string rates_[2];
};

}  // namespace session_test
