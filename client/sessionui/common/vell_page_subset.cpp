// A page's store of one selection statement into the session, with the variables the statement uses, and the check
// of a page's statements against the database.
#include "client/sessionui/common/vell_page.h"
#include "client/shell/exception_dialog.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/subset/ob_subset.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/search/qm_search_statement.h"

// Verifies the statement, hands it to the session, then adds a session variable for each field it
// names. The return value is the verdict of Verify alone. A failed statement is still stored and
// its fields are still added; only the summary file and geography steps wait for a good verdict.
bool TVELLPage::SaveSubset(TObSubset& subset, TVarCounter& counter) try {
  TObDatabase& database = *GetDatabase();
  TSession& session = *GetSession();
  const bool ok = subset.Verify(&database, &session, &counter, !counter.GetContext().IsEmpty());
  if (!ok && !QuietStore) {
    counter.ReportRejected(this, "Selection", 7, false);
  }
  QmSearchStatement& entered = subset.GetStatement();
  // The session gets the converted and the entered form side by side. A statement without lines
  // adds no subset, and the loop below then has nothing to do.
  if (entered.GetNumLines() > 0) {
    session.AddSubset(subset.GetConvertedStatement().GetSearchStatement(), entered.GetSearchStatement(),
                      static_cast<int32_t>(subset.GetType()));
  }
  const int32_t kind = session.GetSessionType();
  for (int32_t i = 0; i < entered.GetNumLines(); ++i) {
    const QmString name(entered.GetLine(i).GetFieldName());
    const QmField* field = database.GetFieldByName(name, true, false);
    if (ok) {
      // A mapped field is known to the summary files and the geography by its mapped name. An
      // unmapped field, or a name the database does not know, goes in as the statement has it.
      const QmString link(field != nullptr && field->GetIsMapped() ? field->GetMappedFieldName() : name);
      if (kind == TSession::kRate || kind == TSession::kFrequency) {
        database.CheckSummaryFiles(&session, link);
      }
      database.SetGeogLevel(session, link);
    }
    // A variable the session already holds is left as it is. A null format makes AddVariable look
    // it up again and show its own message; that result is not used, so the loop goes on.
    if (field != nullptr && session.GetVariable(field->GetName()) == nullptr) {
      const std::shared_ptr<QmFormat> format = database.GetFormat(field->GetName());
      AddVariable(field->GetName(), field->GetMappedFieldName(), format.get(), TSessionVar::kSearch, false);
    }
  }
  return ok;
}
QM_TRAIL("SaveSubset()", "TSelectionPage")

bool TVELLPage::VerifySubsetShown(TObSubset& subset, const char* context, const char* invalidCaption,
                                  const char* caption) {
  // Stays false when Verify throws, so an exception counts as a failed check once its dialog has
  // been shown.
  bool valid = false;
  try {
    TVarCounter counter;
    counter.SetContext(context);
    valid = subset.Verify(GetDatabase(), GetSession(), &counter, true);
    // The report also comes up when nothing was rejected, as long as the counter lists variables;
    // the number rejected only picks the caption.
    if (counter.GetNumVariables() > 0) {
      counter.ReportRejected(GetParent(), counter.GetNumRejected() > 0 ? invalidCaption : caption, 7, false);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
  return valid;
}

// One counter serves all the statements, so the user gets a single report at the end; SetContext
// tells the counter which statement comes next.
bool TVELLPage::VerifySubsets(std::initializer_list<std::pair<TObSubset*, const char*>> subsets) {
  try {
    TVarCounter counter;
    bool valid = true;
    for (const auto& [subset, context] : subsets) {
      counter.SetContext(context);
      // Verify stands left of the && so that later statements are still checked after a failure.
      // If the first fails and the second passes, the second step is true && false and the result
      // stays false.
      valid = subset->Verify(GetDatabase(), GetSession(), &counter, true) && valid;
    }
    if (counter.GetNumVariables() > 0) {
      counter.ReportRejected(GetParent(), counter.GetNumRejected() > 0 ? "Invalid Selection" : "Selection", 7, false);
    }
    return valid;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// Only hides fields and does not show one again. Fields already hidden are skipped without asking
// the predicate.
void TVELLPage::HideFieldsFailing(const std::function<bool(const QmField* field, const char* name)>& passes,
                                  bool mergedByUsedFields) {
  TObDatabase& database = *GetDatabase();
  const auto judged = [](const QmField& field) {
    return field.GetIsMapped() ? field.GetMappedFieldName().GetCString() : field.GetName().GetCString();
  };
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    QmField& field = database.GetFieldByNumber(n);
    if ((field.GetFlags(false) & kFieldHidden) != 0) {
      continue;
    }
    bool passed = true;
    // A merged field is judged by the fields its format selects on, and one failing field hides
    // it. Without a format there is nothing to judge and the field stays visible.
    if (mergedByUsedFields && (field.GetFlags(false) & kFieldMerged) != 0) {
      const std::shared_ptr<QmFormat> format = database.GetFormat(field.GetName().GetCString());
      QmVector<QmString> used;
      if (format != nullptr) {
        CollectSelectionFields(used, *format, -1);
      }
      for (const QmString& name : used) {
        // A name the database lacks reaches the predicate as a null field with the bare name, so
        // predicates must accept null.
        const QmField* usedField = database.GetFieldByName(name.GetCString(), false, false);
        if (!passes(usedField, usedField != nullptr ? judged(*usedField) : name.GetCString())) {
          passed = false;
          break;
        }
      }
    } else {
      passed = passes(&field, judged(field));
    }
    if (!passed) {
      field.SetHidden(true);
    }
  }
}
