/*
 * Keeps a rate table reader installed for as long as a fixture lives and builds the referent-rate
 * windows the editor tests open. RateWindow writes its case list on first use, remembers the path
 * for the merged or grouped kind, and opens it with a dictionary of the same name. The reader
 * reduces the case list header's result code to success or failure.
 */
#include "tests/client/dictionary/editor_fixture.h"

#include <gtest/gtest.h>

#include "engine/calc/case_list_header.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/check_list.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {

bool EditorFixture::TCaseListReader::OpenRateTable(const char* fileName, TSession& session, CBFFile& file) {
  return ReadCaseListMatrixHeader(fileName, session, file) == kCaseListOpened;
}

EditorFixture::EditorFixture() {
  RegisterDictionaryTemplates();
  SetRateTableReader(&reader_);
}

// The windows close while the reader is still installed. It is then unset because reader_ is a
// member and dies with the fixture.
EditorFixture::~EditorFixture() {
  CloseSessionWindows();
  SetRateTableReader(nullptr);
}

TTestSessionWindow& EditorFixture::RateWindow(bool merged) {
  const std::string name = merged ? "merged" : "grouped";
  std::string& rates = rates_[merged ? 1 : 0];
  if (rates.empty()) {
    TSession table(statistic_codes::kMpSir);
    table.SetSpecialString(special_strings::kMpSirEventVar, "Events~1");
    table.SetSpecialString(special_strings::kMpSirEventBaseVar, "Primary Site");
    const char* sites[] = {"Oral Cavity", "Stomach", "Colon", "Pancreas", "Lung"};
    for (const std::string variableName : {"Events", "Primary Site"}) {
      TSessionVar variable("Primary Site");
      variable.SetName(variableName.c_str());
      if (merged && variableName == "Events") {
        variable.SetOrigin(TSessionVar::kMerged);
      }
      for (int site = 1; site <= 5; ++site) {
        const std::string code = std::to_string(site);
        // Site 3, for example, becomes label "Colon", code "3" and statement "{main.Primary
        // Site}=3", in both kinds of table.
        variable.AddFormat(sites[site - 1], code.c_str(), ("{main.Primary Site}=" + code).c_str());
      }
      table.AddVariable(variable);
    }
    rates = record_test::WriteCaseListFile(Folder("rates"), name, &table);
  }
  QmString userFolder;
  TPreferences().GetDataUser(userFolder, true);
  // The name is appended without a separator, so the folder string has to end in one.
  const std::string dictionary = std::string(userFolder.GetCString()) + name + ".fmt";
  TTestSessionWindow& window = SessionWindow(statistic_codes::kMpSir);
  EXPECT_TRUE(window.Dialog().Database->OpenRatebase(nullptr, rates.c_str(), dictionary.c_str(), 7));
  return window;
}

std::vector<std::string> EditorFixture::Checked(TDialogDriver& d, int id) {
  const auto& list = dynamic_cast<const TCheckList&>(*d.Dialog().ChildWithId(id));
  std::vector<std::string> items;
  // The list's end is recognised by a null item, not by a count.
  for (int index = 0; list.GetItem(index) != nullptr; ++index) {
    items.push_back((list.GetItem(index)->IsChecked() ? "[x] " : "[ ] ") + list.GetItem(index)->GetText());
  }
  return items;
}

void EditorFixture::AddReadOnlyDatabase() {
  ExtendCatalogue([](QmIniFile& ini) { AddDatabaseSection(ini, 9, "Read Only", {{"UserFormat", ""}}); });
}

}  // namespace session_test
