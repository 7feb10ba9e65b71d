/*
 * Holds a statement in its entered and converted forms and controls when a conversion replaces
 * them. Storing an edited statement converts copies and commits them only on success, while
 * validating loads both texts into the object and converts them in place. Either way the outcome
 * text collects in message_, worded according to quiet_. The free ValidateStatement runs this on a
 * temporary subset and turns parser exceptions into a message.
 */
#include "engine/subset/ob_subset.h"

#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

TObSubset::TObSubset()
    : entered_(std::make_unique<QmSearchStatement>()), converted_(std::make_unique<QmSearchStatement>()) {}

TObSubset::~TObSubset() = default;

void TObSubset::SetFlags(bool allowNotEqual, bool allowEmpty, bool allowSeveralLines) noexcept {
  allowNotEqual_ = allowNotEqual;
  allowEmpty_ = allowEmpty;
  allowSeveralLines_ = allowSeveralLines;
}

void TObSubset::SetStatements(TObDatabase* database, uint32_t type, const char* entered, const char* converted,
                              bool causeOfDeath) {
  database_ = database;
  type_ = type;
  causeOfDeath_ = causeOfDeath;
  message_.Clear();
  // Parsing can throw, and by then the database, type and flag are already replaced. The entered
  // text is parsed first, so a bad converted text leaves the new entered_ beside the old
  // converted_.
  entered_ = std::make_unique<QmSearchStatement>(entered);
  converted_ = std::make_unique<QmSearchStatement>(converted);
  convertedFor_ = 0;
  ShowEntered();
}

void TObSubset::Clear() {
  entered_->Clear();
  converted_->Clear();
  if (display_) {
    display_("");
  }
}

void TObSubset::ShowEntered() {
  if (display_) {
    display_(entered_->GetSearchStatement());
  }
}

bool TObSubset::IsConvertedFor() const noexcept {
  return database_ != nullptr && convertedFor_ == database_->GetID();
}

bool TObSubset::StoreStatement(const QmSearchStatement& statement, QmString& message) {
  quiet_ = false;
  message_.Clear();
  // Conversion may rewrite the entered lines, for example with compressed ranges, so it works on a
  // copy, and that rewritten copy is what gets stored and shown.
  QmSearchStatement entered(statement);
  auto converted = std::make_unique<QmSearchStatement>();
  const bool stored = ConvertStatement(entered, *converted);
  if (stored) {
    entered_ = std::make_unique<QmSearchStatement>(entered);
    converted_ = std::move(converted);
    convertedFor_ = database_->GetID();
    ShowEntered();
  }
  message = message_;
  return stored;
}

bool TObSubset::ValidateStatement(TObDatabase* database, const char* entered, const char* converted,
                                  QmString& message) {
  SetStatements(database, kStandAlone, entered, converted, false);
  quiet_ = true;
  message_.Clear();
  // Even on success convertedFor_ keeps the 0 that SetStatements gave it.
  const bool valid = ConvertStatement(*entered_, *converted_);
  message = message_;
  return valid;
}

const char* TObSubset::GetSelectionWord() const noexcept {
  switch (type_) {
    case kPopCaseSelection:
      return "Pop/Case";
    case kCaseSelection: {
      const int32_t kind = session_ != nullptr ? session_->GetSessionType() : -1;
      return kind == TSession::kRate || kind == TSession::kPrevalence ? "Case Only" : "Case";
    }
    case kAgeSelection:
      return "Std Pop/Pop/Case";
    case kPersonSelection:
      return "Person Specific";
    case kSirEarlyExit:
      return "Early Exit Point";
    default:
      return "Case";
  }
}

bool ValidateStatement(TObDatabase& database, const char* entered, const char* converted, bool allowHidden,
                       TValidatedStatement& result) {
  TObSubset subset;
  subset.SetAllowHidden(allowHidden);
  bool valid = false;
  try {
    valid = subset.ValidateStatement(&database, entered, converted, result.message);
  } catch (const QmException& e) {
    // The texts themselves do not parse.
    result.message = QmString("Error: ") << e.GetErrorMessage();
  }
  // These reads also work after a parse failure: the subset's constructor made both statements
  // empty, and whichever text did not parse leaves its empty statement in place.
  result.statement = subset.GetStatement().GetSearchStatement();
  result.converted = subset.GetConvertedStatement().GetSearchStatement();
  return valid;
}
