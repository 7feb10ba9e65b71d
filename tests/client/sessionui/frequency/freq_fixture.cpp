/*
 * Builds the sessions, variables and windows that the session dialog tests share. The free
 * functions make variables of a chosen number of groupings and the table of matrix sizes at and
 * beyond the limits, which AddSizedVariables turns into session variables. The fixture registers
 * the dictionary templates first, then opens frequency or case listing dialogs over its own
 * catalogue. Each window is owned by the test client, and callers get a reference to it.
 */
#include "tests/client/sessionui/frequency/freq_fixture.h"

#include <gtest/gtest.h>

#include "client/dictionary/dictionary_templates.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/session.h"

namespace session_test {

// The groupings are the single values 0 to count - 1, so none overlap and the variable adds
// exactly count rows, columns or pages.
TSessionVar SizedVariable(const std::string& name, int32_t dimension, int32_t count) {
  TSessionVar variable(name.c_str(), dimension, count, TSessionVar::kNotSpecified);
  variable.SetName(name.c_str());
  for (int32_t n = 0; n < count; ++n) {
    const std::string value = std::to_string(n);
    variable.AddFormat(value.c_str(), value.c_str(), value.c_str());
  }
  return variable;
}

const std::vector<TMatrixSizeCase>& MatrixSizeCases() {
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  // Counts on one axis multiply, and an empty axis counts as one. So 1000 x 400 x 450 is exactly
  // 180,000,000 cells and passes, while 23 x 107 x 73141 is 180,000,001. Each refused case stays
  // within the other limits, so its message is the only one due.
  static const std::vector<TMatrixSizeCase> cases = {
      {{1000}, {}, {400, 450}, ""},
      {{23, 107}, {}, {73141}, head + "180,000,001 cells.\n\nThe maximum allowed is 180,000,000."},
      {{1000}, {1024}, {}, ""},
      {{11, 127}, {733}, {}, head + "1,024,001 cells per page.\n\nThe maximum allowed is 1,024,000."},
      {{500, 512}, {}, {}, ""},
      {{59, 4339}, {}, {}, head + "256,001 rows.\n\nThe maximum allowed is 256,000."},
      {{}, {}, {500, 600}, head + "300,000 pages.\n\nThe maximum allowed is 256,000."},
  };
  return cases;
}

void AddSizedVariables(TSession& session, const TMatrixSizeCase& sizes) {
  int n = 0;
  // The counter runs on across the three axes, giving V0, V1 and so on, so no two variables in the
  // session share a name.
  for (const auto& [counts, dimension] :
       {std::pair{&sizes.rows, TSessionVar::kRow}, std::pair{&sizes.columns, TSessionVar::kColumn},
        std::pair{&sizes.pages, TSessionVar::kPage}}) {
    for (const int32_t count : *counts) {
      session.AddVariable(SizedVariable("V" + std::to_string(n++), dimension, count));
    }
  }
}

TSessionVar GroupedVariable(const std::string& name, int32_t dimension, const std::vector<std::string>& values,
                            int32_t type) {
  TSessionVar variable(name.c_str(), dimension, 100, type);
  variable.SetName(name.c_str());
  for (const std::string& value : values) {
    variable.AddFormat(value.c_str(), value.c_str(), value.c_str());
  }
  return variable;
}

FreqFixture::FreqFixture() {
  RegisterDictionaryTemplates();
}

TFreqTestWindow& FreqFixture::FreqWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TFreqDialog>(nullptr, session, catalogue_);
  // The id is filled in only for a given session that names no database, and it goes into the
  // dialog's copy, leaving the caller's session untouched. With a null session databaseId is
  // ignored and the dialog's own choice stands.
  if (session != nullptr && session->GetParameter(frequency_parameters::kDatabaseId) == 0) {
    dialog->Session.SetParameter(frequency_parameters::kDatabaseId, databaseId);
  }
  auto& window = Client().Adopt(std::make_unique<TFreqTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

TCaseTestWindow& FreqFixture::CaseWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TCaseListDialog>(nullptr, session, catalogue_);
  if (session != nullptr && session->GetParameter(frequency_parameters::kDatabaseId) == 0) {
    dialog->Session.SetParameter(frequency_parameters::kDatabaseId, databaseId);
  }
  auto& window = Client().Adopt(std::make_unique<TCaseTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

TSession FreqFixture::Stored(int32_t statistic) {
  TSession session(statistic);
  session.SetParameter(frequency_parameters::kModified, 1);
  // A nonzero id keeps FreqWindow and CaseWindow from putting their databaseId argument in its
  // place.
  session.SetParameter(frequency_parameters::kDatabaseId, 1);
  return session;
}

}  // namespace session_test
