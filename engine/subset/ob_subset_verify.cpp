// The check of a subset before its session is stored or run, and the rewriting of user-defined variables onto their
// base fields.
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/subset/merged_variable_checks.h"
#include "engine/subset/ob_subset.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "library/search/qm_search_exception.h"

namespace {

constexpr const char* kClass = "TObSubset";

// The subset type's rule for rate and limited-duration prevalence sessions: the problem of a variable that breaks
// it, or null.
const char* RuleProblem(uint32_t type, bool population, bool age) {
  switch (type) {
    case TObSubset::kPopCaseSelection:
      return population && !age ? nullptr : "is not non-age pop variable";
    case TObSubset::kCaseSelection:
      return !population && !age ? nullptr : "is not a non-pop case variable";
    case TObSubset::kAgeSelection:
      // An age variable passes here whether or not it is also a population variable, while the two
      // cases above refuse it either way.
      return age ? nullptr : "is not age variable";
    default:
      return nullptr;
  }
}

// The first occurrence of text removed.
void RemoveFirst(QmString& message, const char* text) {
  const int32_t at = message.Find(text);
  if (at >= 0) {
    message.Remove(at, static_cast<int32_t>(std::char_traits<char>::length(text)));
  }
}

}  // namespace

// Turns the text that the last failed step left in message_ into an entry of the counter, and does
// nothing without a counter. A tab in the text marks the value at fault, which goes into a detail
// section; a text without a tab becomes the reason itself. The work is done on a copy, so message_
// stays as it was.
void TObSubset::RecordFailure(TVarCounter* counter, const char* name, const char* usage) const {
  if (counter == nullptr) {
    return;
  }
  QmString text(message_);
  const int32_t tab = text.FindChar('\t');
  if (tab < 0) {
    // The headings go first, since they contain the line breaks that are replaced next:
    // "ERROR:\n\nCould not convert search statement.\nX" becomes "Could not convert search
    // statement. X".
    RemoveFirst(text, "ERROR:\n\n");
    RemoveFirst(text, "ALERT:\n\n");
    text.Replace("\n", " ", true);
    text.Replace("\t", "  ", true);
    counter->AddVariableInfo(name, "", usage, text, nullptr, false);
    return;
  }
  // The value runs from after the first tab to the next blank line, or to the end if there is
  // none: "Bad value\t07\n\nMore" gives "07".
  QmString value = text.GetSubstring(tab + 1, text.GetLength() - tab - 1);
  const int32_t end = value.Find("\n\n");
  if (end >= 0) {
    value.Truncate(end);
  }
  QmIniSection detail;
  detail.AddLine(value, "could not find value/range");
  counter->AddVariableInfo(name, "", usage, "invalid value", &detail, false);
}

// Works on copies of the entered and converted statements and writes them back only once every
// line has passed, so a failed check leaves both stored statements unchanged.
bool TObSubset::Verify(TObDatabase* database, TSession* session, TVarCounter* counter, bool named) try {
  // AddVariableFromSession() reads both members, so they must be set before the loop over the
  // lines.
  database_ = database;
  session_ = session;
  message_.Clear();
  const QmString usage = named && counter != nullptr ? counter->GetContext() : QmString();
  QmSearchStatement entered(*entered_);
  QmSearchStatement converted(*converted_);
  // A subset already converted for this database skips pairing, syntax, rule and conversion, but
  // its variables are still looked up and, where missing, sought in the session.
  const bool convertedFor = IsConvertedFor();
  if (!convertedFor) {
    PairStatements(entered, converted);
  }
  const int32_t kind = session != nullptr ? session->GetSessionType() : -1;
  const bool ruled = kind == TSession::kRate || kind == TSession::kPrevalence;
  // A statement that does not hold together, as stored or as rebuilt from its stored values (a line's operator with
  // the values of another database's labels), is recorded against the line at fault (else the first).
  const auto holdsTogether = [&](QmSearchStatement& statement) {
    try {
      CheckSyntax(statement);
      return true;
    } catch (const QmSearchException& e) {
      message_ = QmString("ERROR:\n\nCould not convert search statement.\n") << e.GetProblemDescription();
      const int32_t number = e.GetLineNumber();
      // The exception counts lines from 1: of five lines, number 3 gives index 2, while 0 or 6
      // gives index 0.
      const int32_t line = number >= 1 && number <= statement.GetNumLines() ? number - 1 : 0;
      RecordFailure(counter, statement.GetLine(line).GetFieldName(), usage);
      return false;
    }
  };
  const bool wellFormed = convertedFor || holdsTogether(entered);
  bool valid = wellFormed;
  // The loop goes on after a bad line, so that one pass records the problems of all lines.
  for (int32_t i = 0; wellFormed && i < entered.GetNumLines(); ++i) {
    message_.Clear();
    const QmString name(entered.GetLine(i).GetFieldName());
    // The session is asked only for a variable the database cannot use.
    bool usable = database->CheckVariableUsable(name) || AddVariableFromSession(name, counter, usage);
    if (!convertedFor) {
      if (usable && ruled) {
        QmString original;
        database->GetOriginalFieldName(name, &original, true);
        const char* problem =
            RuleProblem(type_, database->IsPopVar(original, name), database->IsAgeVar(original, name));
        if (problem != nullptr) {
          if (counter != nullptr) {
            counter->AddVariableInfo(name, original, usage, problem, nullptr, false);
          }
          // Marking the variable unusable also skips the conversion below, so it is not recorded a
          // second time.
          usable = false;
        }
      }
      if (usable && !ConvertLine(entered.GetLine(i), converted.GetLine(i))) {
        RecordFailure(counter, name, usage);
        valid = false;
      }
    }
    valid = valid && usable;
  }
  // The second syntax check sees the lines after their conversion, and runs only if each of them
  // passed.
  valid = valid && (convertedFor || holdsTogether(entered));
  if (valid && !convertedFor) {
    *entered_ = entered;
    *converted_ = converted;
    convertedFor_ = database->GetID();
    ShowEntered();
  }
  if (!valid && counter != nullptr) {
    // With a rejected variable the heading reads "not valid for the database or <b> defined
    // differently in this database."; with none it ends in the words on reconstructed values.
    const bool rejected = counter->GetNumRejected() > 0;
    QmString heading("<F> <v> in the");
    if (!named) {
      heading << " " << GetSelectionWord();
    }
    heading << " selection <b> ";
    if (rejected) {
      heading << "not valid for the database or <b> ";
    }
    heading << "defined differently in this database";
    heading << (rejected ? "." : ", and <h> been reconstructed from <r> underlying values.");
    counter->Heading() = heading;
    if (rejected) {
      counter->Trailer() = "Please remember to modify the selection.";
    }
  }
  return valid;
}
QM_TRAIL("Verify()", kClass)

bool TObSubset::AddVariableFromSession(const char* name, TVarCounter* counter, const char* usage) try {
  TSessionVar* variable = session_ != nullptr ? session_->GetVariable(name) : nullptr;
  if (variable == nullptr) {
    if (counter != nullptr) {
      counter->AddVariableInfo(name, "", usage, "not in database", nullptr, false);
    }
    return false;
  }
  // A calculated variable is accepted without being added to the database.
  if (variable->GetOrigin() == TSessionVar::kCalculated) {
    return true;
  }
  // The leading :: is needed, as the member of the same name would otherwise hide the free
  // function.
  return ::AddVariableFromSession(*database_, *variable, counter, usage);
}
QM_TRAIL("AddVariableFromSession()", kClass)

bool TObSubset::ConvertUserVariables(TObDatabase* database, QmString& statement, QmString& message) {
  database_ = database;
  quiet_ = false;
  message_.Clear();
  QmSearchStatement lines(statement);
  bool rewritten = false;
  for (int32_t i = 0; i < lines.GetNumLines(); ++i) {
    QmSearchLine& line = lines.GetLine(i);
    QmField* field = database->GetFieldByName(line.GetFieldName(), true, false);
    const std::shared_ptr<QmFormat> format = field != nullptr ? database->GetFormat(line.GetFieldName()) : nullptr;
    QmField* base = field != nullptr && field->GetIsMapped()
                        ? database->GetFieldByName(field->GetMappedFieldName(), false, false)
                        : nullptr;
    const std::shared_ptr<QmFormat> baseFormat = base != nullptr ? database->GetFormat(base->GetName()) : nullptr;
    // Also skips a line whose field is unknown or not mapped, as its base is then null.
    if (format == nullptr || baseFormat == nullptr) {
      continue;
    }
    QmSearchLine scratch(line);
    if (!ConvertLineToBinary(line, scratch, *field, *format)) {
      continue;
    }
    // line refers into lines, so what it holds reaches the statement built at the end; scratch is
    // only a working copy.
    line = scratch;
    line.SetFileName(database->GetFieldCategoryName(*base));
    if (ConvertLineFromBinary(line, scratch, *base, *baseFormat)) {
      message_.Clear();
      rewritten = true;
    }
  }
  // Without a rewritten line the caller's text is kept exactly as it came.
  if (rewritten) {
    statement = lines.GetSearchStatement();
  }
  // Holds only what was left since the last rewritten line, as each success clears message_.
  message = message_;
  return rewritten;
}
