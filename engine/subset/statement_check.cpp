/*
 * Takes a selection statement from edited text to the subset. The lines are joined and parsed,
 * each condition on a merged variable that has a format is swapped for the statements held in that
 * format's labels, and the result is checked and stored. The order matters, because the not-equal
 * check has to see the lines that the expansion produced. The helpers report trouble by throwing
 * QmSearchException, which CheckAndStoreStatement turns into a message box and a false result.
 */
#include "engine/subset/statement_check.h"

#include "engine/catalog/database_services.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/subset/ob_subset.h"
#include "engine/subset/statement_text.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_line.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kVerifySearch = "Verify Search";

void Alert(TWindow* owner, const char* text, const char* caption) {
  GetDatabaseUI().ShowMessageBox(owner, text, caption, TBoxButtons::kOk, TBoxIcon::kExclamation);
}

// The statement of the group a value of a merged variable names, its lines joined by CR LF.
std::string GroupStatement(const QmFormat& format, const char* variable, const std::string& value) {
  // A value that starts with a quote loses every occurrence of that quote character. With the
  // value 'Lung', the label "Lung~{A = 1}~OR {B = 2}" yields two lines, "{A = 1}" and "OR {B =
  // 2}".
  std::string key = value;
  if (!key.empty() && (key.front() == '\'' || key.front() == '"')) {
    const char quote = key.front();
    std::erase(key, quote);
  }
  // The separator is part of the key so that only a whole value matches: "1~" does not fit a label
  // that starts with "10~". The first label that fits wins.
  key += "~";
  for (int32_t i = 0; i < format.GetNumLines(); ++i) {
    const std::string label = format.GetLine(i).GetLabel();
    if (label.compare(0, key.size(), key) == 0) {
      std::string group = label.substr(key.size());
      for (size_t at = group.find('~'); at != std::string::npos; at = group.find('~', at + 2)) {
        group.replace(at, 1, "\r\n");
      }
      return group;
    }
  }
  throw QmSearchException(
      (QmString("ALERT:\n\nError processing search.  The following value:\n\n\t")
       << value.c_str() << "\n\nis not valid for " << variable << ".\n\nCould not convert range(s)/value(s).")
          .GetCString(),
      "TSearchDlg");
}

// The text that takes the place of a line on a merged variable.
std::string Expansion(QmSearchLine& line, const QmFormat& format) {
  std::string groups;
  for (int32_t k = 0; k < line.GetNumValues(); ++k) {
    if (k > 0) {
      groups += "\r\nOR ";
    }
    // Each group gets its own parentheses so that an AND or OR inside it cannot mix with the OR
    // that joins the groups.
    groups += "(" + GroupStatement(format, line.GetFieldName(), line.GetSingleValue(static_cast<int16_t>(k))) + ")";
  }
  std::string prefix = UpperCopy(line.GetPrefix());
  // "!=" flips the negation: a prefix without NOT gains one, and a prefix that already has one
  // loses it, since two negations cancel out.
  if (std::string(line.GetOperator()) == "!=") {
    const size_t notAt = prefix.find("NOT");
    if (notAt == std::string::npos) {
      prefix.insert(0, "NOT");
    } else {
      prefix.erase(notAt, 3);
    }
  }
  std::string text = line.GetConjunction();
  if (!text.empty()) {
    text += " ";
  }
  return text + prefix + "(" + groups + ")" + line.GetSuffix();
}

}  // namespace

bool ConvertMergedVariables(TWindow* owner, TObDatabase& database, QmSearchStatement& statement) try {
  bool expanded = false;
  for (int32_t i = 0; i < statement.GetNumLines();) {
    QmSearchLine& line = statement.GetLine(i);
    const QmField* field = database.GetFieldByName(line.GetFieldName(), true, false);
    const std::shared_ptr<QmFormat> format = field != nullptr && (field->GetFlags(false) & kFieldMerged) != 0
                                                 ? database.GetFormat(field->GetName())
                                                 : nullptr;
    // Ordinary lines, unknown fields and merged variables without a format stay as they are.
    if (format == nullptr) {
      ++i;
      continue;
    }
    // The replacement is built while the line is still in the statement, because the reference
    // must not be used once RemoveLine has run.
    QmSearchStatement replacement(Expansion(line, *format).c_str());
    statement.RemoveLine(i);
    for (int32_t j = 0; j < replacement.GetNumLines(); ++j) {
      QmSearchLine inserted(replacement.GetLine(j));
      statement.AddLine(inserted, static_cast<int16_t>(i + j));
      // The check runs after the line has gone in, so an exception here leaves the statement half
      // rewritten and the caller has to discard it.
      if (!database.IsFieldAvailable(inserted.GetFieldName())) {
        throw QmSearchException((QmString("The field \"") << inserted.GetFieldName()
                                                          << "\" used in a merged variable, is not valid for this "
                                                             "selection.")
                                    .GetCString(),
                                "TSearchDlg");
      }
    }
    // Steps over the inserted lines, so they are not expanded again: a line at index 3 that
    // becomes four lines continues at index 7.
    i += replacement.GetNumLines();
    expanded = true;
  }
  if (expanded) {
    Alert(owner,
          "ALERT:\n\nMerged variable values in the selection have been converted\nto their underlying search "
          "statements.",
          kVerifySearch);
  }
  return expanded;
}
QM_TRAIL("ConvertMergedVariables()", "TSearchDlg")

bool CheckAndStoreStatement(TWindow* owner, TObSubset& subset, std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the last line may be dropped for want of a brace; an earlier line without one goes to
    // the parser with the rest.
    if (i + 1 == lines.size() && lines[i].find('{') == std::string::npos) {
      break;
    }
    text += lines[i] + "\r\n";
  }
  if (text.empty()) {
    subset.Clear();
    return true;
  }
  try {
    QmSearchStatement statement(text.c_str());
    if (ConvertMergedVariables(owner, *subset.GetDatabase(), statement)) {
      // The caller's lines are rewritten before the remaining checks, so a refusal further down
      // leaves the editor with the expanded text, which is also what the reported line numbers
      // count.
      lines.clear();
      for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
        lines.emplace_back(statement.GetLine(i).GetSearchLine());
      }
    }
    // Runs only for subsets that do not allow not-equal. A NOT that the expansion made out of "!="
    // is refused here too, and the first offending line ends the check, numbered from 1.
    for (int32_t i = 0; !subset.AllowNotEqual() && i < statement.GetNumLines(); ++i) {
      QmSearchLine& line = statement.GetLine(i);
      const uint8_t problem =
          UpperCopy(line.GetPrefix()).find("NOT") != std::string::npos
              ? QmSearchException::kInvalidPrefix
              : (std::string(line.GetOperator()).find("!=") != std::string::npos ? QmSearchException::kInvalidOperator
                                                                                 : QmSearchException::kNoProblem);
      if (problem != QmSearchException::kNoProblem) {
        QmSearchException exception("Invalid selection line", "TSearchDlg");
        exception.SetProblemCode(problem);
        exception.SetLineNumber(static_cast<int16_t>(i + 1));
        throw exception;
      }
    }
    statement.Verify();
    QmString message;
    if (!subset.StoreStatement(statement, message)) {
      Alert(owner, message, kVerifySearch);
      return false;
    }
    return true;
  } catch (const QmSearchException& e) {
    // An exception that carries both a problem code and a line number is shown by its problem
    // description; others, such as a value that names no group, have only their message text.
    if (e.GetProblemCode() != QmSearchException::kNoProblem && e.GetLineNumber() >= 0) {
      Alert(owner, e.GetProblemDescription(), "Search Syntax");
    } else {
      Alert(owner, e.GetErrorMessage(), kVerifySearch);
    }
    return false;
  }
}
