/*
 * Keeps the dialog's session copy in step with the edits in its pages. A store clears the copy and
 * has the pages write themselves back into it, after which the database subsets and the current
 * page's file state follow. Saving builds on that: the pages are first asked whether their input
 * is valid, then stored with validation, and only then is the copy written to a file. The pages
 * are reached through walks that pick the session pages out of the property dialog's pages.
 */
#include "client/sessionui/common/vell_dialog.h"

#include <string>

#include "client/sessionui/common/data_page.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/qel_app.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/prerun/standard_selections.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"

namespace {

constexpr const char* kSaveCaption = "Save Session";

}  // namespace

TVELLDialog::TVELLDialog(TWindow* parent, const std::string& templateName, const TSession* session, TObData& catalogue)
    : TPropertyDialog(parent, templateName, kSessionStyle),
      Catalogue(catalogue),
      Session(0),
      Database(std::make_unique<TObDatabase>(catalogue)) {
  if (session != nullptr) {
    Session = *session;
  }
}

// Defined here, where TObDatabase is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
TVELLDialog::~TVELLDialog() = default;

const TResponseTable& TVELLDialog::Table() {
  static const TResponseTableFor<TVELLDialog> table(TPropertyDialog::Table(), {});
  return table;
}

bool TVELLDialog::IdleAction(long idleCount) {
  TPropertyDialog::IdleAction(idleCount);
  return false;
}

void TVELLDialog::ForEachCreatedPage(const std::function<void(TVELLPage&)>& action) const {
  ForEachPage([&action](TPropertyPageImp& page) {
    auto* sessionPage = dynamic_cast<TVELLPage*>(&page);
    if (sessionPage != nullptr && sessionPage->IsWindow()) {
      action(*sessionPage);
    }
  });
}

TVELLPage* TVELLDialog::FirstSessionPageThat(const std::function<bool(TVELLPage&)>& test) const {
  // The walk ends at the first page whose test is true, so a test may also do work on the way, as
  // StorePages does with SaveToSession. The cast turns a null result into null.
  return dynamic_cast<TVELLPage*>(FirstPageThat([&test](TPropertyPageImp& page) {
    auto* sessionPage = dynamic_cast<TVELLPage*>(&page);
    return sessionPage != nullptr && test(*sessionPage);
  }));
}

TVELLPage* TVELLDialog::CurrentPage() const {
  return dynamic_cast<TVELLPage*>(GetPage(-1));
}

TDataPage* TVELLDialog::GetDataPage() const {
  return PageAs<TDataPage>(this, 0);
}

bool TVELLDialog::IsModified() const {
  return FirstSessionPageThat([](TVELLPage& page) { return page.IsModified(); }) != nullptr;
}

void TVELLDialog::SetPagesModified() {
  ForEachCreatedPage([](TVELLPage& page) { page.SetModified(); });
}

bool TVELLDialog::StorePages(bool validate) try {
  TWaitCursor wait;
  const int32_t type = Session.GetSessionType();
  // Read before Clear, like the type above, so that nothing Clear resets can change the two
  // decisions taken from them below.
  const bool edited = Session.GetParameter(session_parameters::kModified) != 0;
  const bool incidence = type == 0 || type == 3;
  Session.Clear();
  if (incidence) {
    Database->CheckSummaryFiles(&Session, nullptr);
  }
  bool stored = true;
  if (validate) {
    ForEachCreatedPage([](TVELLPage& page) { page.QuietStore = false; });
    // The negated test ends the walk at the first page that refuses, so the pages after it do not
    // write into the session.
    stored = FirstSessionPageThat([](TVELLPage& page) { return !page.SaveToSession(); }) == nullptr;
    ForEachCreatedPage([](TVELLPage& page) { page.QuietStore = true; });
  } else {
    ForEachCreatedPage([](TVELLPage& page) { page.SaveToSession(); });
    // A session that was unmodified before an unvalidated store stays so, even if a page set the
    // flag while saving itself.
    if (!edited) {
      Session.SetParameter(session_parameters::kModified, 0);
    }
  }
  // Has to follow the pages, because it works from the session they have just filled. It also runs
  // when one of them refused.
  SetDatabaseSubsets(*Database, Session);
  TVELLPage* current = CurrentPage();
  if (incidence && current != nullptr) {
    current->UpdateSessionFiles(3);
  }
  if (current != nullptr) {
    current->UpdateFileLinkType();
  }
  return stored;
}
QM_TRAIL("StorePages(bool)", "TVELLDialog")

bool TVELLDialog::WriteSession(const char* fileName, bool asText) {
  // A refusal is caught here and not left to SaveSession's handler, so it appears in its own box
  // and the caller only sees false.
  try {
    if (asText) {
      Session.ExportAsText(fileName);
    } else {
      Session.SaveRecord(fileName);
    }
    return true;
  } catch (const QmException& refusal) {
    MessageBox(std::string("ALERT:\n\n") + refusal.GetErrorMessage(), kSaveCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
}

bool TVELLDialog::SaveSession(const char* fileName, bool asText) {
  if (FirstSessionPageThat([](TVELLPage& page) { return !page.IsValid(false); }) != nullptr) {
    if (MessageBox("This form contains invalid data.  Would you like to save anyway?", "Orbalux",
                   MB_YESNO | MB_ICONQUESTION) != IDYES) {
      // After anything but Yes the check is repeated with true, up to the first invalid page, and
      // nothing is stored or written.
      FirstSessionPageThat([](TVELLPage& page) { return !page.IsValid(true); });
      return false;
    }
  }
  TWaitCursor wait;
  try {
    if (!StorePages(true)) {
      return false;
    }
    if (!WriteSession(fileName, asText)) {
      return false;
    }
    if (asText) {
      return true;
    }
    if (TQelApp* app = GetQelApp()) {
      app->AddFile(fileName);
    }
    // Reached by binary saves only. Unlike ForEachCreatedPage, this walk includes session pages
    // that have no window.
    ForEachPage([](TPropertyPageImp& page) {
      if (auto* sessionPage = dynamic_cast<TVELLPage*>(&page)) {
        sessionPage->ClearModified();
      }
    });
    return true;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TVELLDialog::SetIncidenceDefaults() {
  Session.SetParameter(session_parameters::kGeneralStandardSelections, kAllStandardSelections);
  Session.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
  Session.SetParameter(rate_parameters::kPercentagesDimension, 0);
  Session.SetParameter(rate_parameters::kRatesAsCasesPer, -1);
  Session.SetParameter(rate_parameters::kMaximumAge, 0);
  Session.SetParameter(rate_parameters::kMinimumAge, 0);
  Session.SetParameter(rate_parameters::kStandardPopulationYear, 0);
  const TPreferences preferences;
  for (const int32_t parameter : {rate_parameters::kPLevelRate, rate_parameters::kPLevelApc,
                                  rate_parameters::kPLevelApcToZero, rate_parameters::kPLevelApcToApc}) {
    // A level of exactly 0 is replaced: 0 becomes 0.05, while 0.01 is kept as it is.
    const double level = preferences.GetSignificanceLevel(parameter);
    Session.SetParameter(parameter, level == 0 ? 0.05 : level);
  }
}
