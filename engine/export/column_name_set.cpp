#include "engine/export/column_name_set.h"

#include <cstdlib>
#include <string_view>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "TExportColumnNames";
constexpr const char* kHeaderName = "(General Info)";
constexpr const char* kHeaderLabels[] = {nullptr, "Columns", "Column Variables (Including Stats)", "Row Variables",
                                         "Page Variables"};
constexpr int32_t kCutNameLength = 52;

std::string Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) {
    text.remove_prefix(1);
  }
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  if (const size_t at = text.find(from); at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
}

// One pass from left to right.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

int32_t HeaderValue(const TColumnNameSet& set, int32_t line) {
  if (set.empty() || set.front().GetNumLines() <= line) {
    QmException::Throw("The column-name set has no header", kClassName);
  }
  return static_cast<int32_t>(std::strtol(set.front().GetLine(line).GetValue(), nullptr, 10));
}

// The set while it is built: formats appended in order, the number of lines of each column variable kept.
class SetBuilder {
 public:
  SetBuilder(const TSession& session, TColumnNameOriginals* originals) : session_(session), originals_(originals) {
    QmFormat header;
    header.SetName(kHeaderName);
    header.AddLine("0", "_");
    for (int32_t line = 1; line <= 4; ++line) {
      header.AddLine(std::to_string(line).c_str(), kHeaderLabels[line]);
    }
    set_.push_back(std::move(header));
    if (originals_ != nullptr) {
      originals_->assign(1, {});
    }
  }

  // The variables of dimension d in level order; "OTHER" after a merged variable's groups when it adds the other
  // group, "Total" when asked. Returns how many were added.
  int32_t AddAxis(int32_t dimension, bool total) {
    int32_t added = 0;
    for (int32_t level = 0; level < session_.GetNumVariables(); ++level) {
      const TSessionVar* variable = session_.GetVariableAt(dimension, static_cast<int16_t>(level));
      if (variable != nullptr && variable->GetDimension() == dimension) {
        AddVariable(*variable, true, total);
        ++added;
      }
    }
    return added;
  }

  int32_t AddTrendVariables() {
    int32_t added = 0;
    for (const auto& variable : session_.GetVariables()) {
      if (variable->GetType() == TSessionVar::kTrend && variable->GetDimension() != TSessionVar::kRow) {
        AddVariable(*variable, false, false);
        ++added;
      }
    }
    return added;
  }

  // The statistic names of the visible columns of page 0: the heading levels after the column variables', until
  // the first name repeats.
  void AddStatistics(const VellMatrix2& page, int32_t columnVariables) {
    QmFormat format;
    format.SetName("Statistics");
    std::vector<std::string> texts;
    for (int32_t column = 0; column < page.GetNumColLabels(); ++column) {
      const QmMatrixLabel& label = *page.GetColLabel(column);
      if ((label.GetFlags() & 0x2) != 0) {
        continue;
      }
      for (int16_t level = static_cast<int16_t>(columnVariables); level < label.GetNumLabels(); ++level) {
        const std::string name = ShortenColumnLabel(label.GetLabel(level));
        if (format.GetIndexFromLabel(name.c_str()) >= 0) {
          Append(std::move(format), std::move(texts), true);
          return;
        }
        AddLine(format, name);
        texts.push_back(Trim(label.GetLabel(level)));
      }
    }
    Append(std::move(format), std::move(texts), true);
  }

  TColumnNameSet Finish(int32_t rowVariables, int32_t pageVariables) {
    int64_t names = 1;
    for (const int32_t count : counts_) {
      names *= count;
      if (names > INT32_MAX) {
        QmException::Throw("The matrix has too many columns to name", kClassName);
      }
    }
    const int32_t values[] = {0, static_cast<int32_t>(names), static_cast<int32_t>(counts_.size()), rowVariables,
                              pageVariables};
    for (int32_t line = 1; line <= 4; ++line) {
      set_.front().GetLine(line).SetValue(std::to_string(values[line]).c_str(), 'I');
    }
    return std::move(set_);
  }

 private:
  static void AddLine(QmFormat& format, const std::string& shortName) {
    format.AddLine(std::to_string(format.GetNumLines()).c_str(), shortName.c_str());
  }

  void AddVariable(const TSessionVar& variable, bool regrouped, bool total) {
    QmFormat format;
    format.SetName(variable.GetName());
    const bool merged = regrouped && variable.GetOrigin() == TSessionVar::kMerged;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
      std::string label = variable.GetFormat(i)->GetLabel();
      if (merged) {
        label = label.substr(0, label.find('~'));
      }
      AddLine(format, ShortenColumnLabel(label));
      texts.push_back(Trim(label));
    }
    if (merged && variable.GetAddOther()) {
      AddLine(format, "OTHER");
      texts.emplace_back("[OTHER]");
    }
    if (total) {
      AddLine(format, "Total");
      texts.emplace_back("Total");
    }
    Append(std::move(format), std::move(texts), variable.GetDimension() == TSessionVar::kColumn);
  }

  void Append(QmFormat format, std::vector<std::string> texts, bool columnVariable) {
    if (columnVariable) {
      counts_.push_back(format.GetNumLines());
    }
    set_.push_back(std::move(format));
    if (originals_ != nullptr) {
      originals_->push_back(std::move(texts));
    }
  }

  const TSession& session_;
  TColumnNameOriginals* originals_;
  TColumnNameSet set_;
  std::vector<int32_t> counts_;
};

}  // namespace

TColumnNameSet BuildColumnNameSet(VellMatrix3& matrix, const TSession& session, TColumnNameOriginals* originals) try {
  const int32_t type = session.GetSessionType();
  const int32_t percents = session.IntParameter(rate_parameters::kPercentagesDimension);
  const bool frequency = type == TSession::kFrequency;
  SetBuilder builder(session, originals);
  const int32_t columnVariables = builder.AddAxis(TSessionVar::kColumn, frequency && percents == 1);
  if (type == TSession::kRate || percents != 0 || session.IntParameter(rate_parameters::kTrendsOnFrequencies) != 0) {
    builder.AddStatistics(*matrix.GetPage(0), columnVariables);
  }
  int32_t rowVariables = builder.AddAxis(TSessionVar::kRow, frequency && percents == 2);
  rowVariables += builder.AddTrendVariables();
  const int32_t pageVariables = builder.AddAxis(TSessionVar::kPage, false);
  return builder.Finish(rowVariables, pageVariables);
}
QM_TRAIL("BuildColumnNameSet()", kClassName)

std::string ShortenColumnLabel(const std::string& label) {
  std::string text = Trim(label);
  const size_t open = text.find('(');
  if (open != std::string::npos && open > 0 && open < text.find(')')) {
    text.erase(open);
  }
  std::erase_if(text, [](char c) { return std::string_view("()~./'\",+").find(c) != std::string_view::npos; });
  ReplaceFirst(text, "%", "");
  ReplaceFirst(text, " and ", " ");
  static constexpr std::pair<const char*, const char*> kAbbreviations[] = {
      {"Upper", "Upr"},   {"Lower", "Lwr"},           {"years", "yrs"},
      {"Year", "Yr"},     {"Age-Adjusted", "AgeAdj"}, {"Cumulative", "Cum"},
      {"Percent", "Pct"}, {"Population", "Pop"},      {"Confidence Interval", "CI"},
      {"Standard", "Std"}};
  for (const auto& [word, abbreviation] : kAbbreviations) {
    ReplaceFirst(text, word, abbreviation);
  }
  ReplaceAll(text, "-", "_");
  ReplaceAll(text, " ", "_");
  ReplaceAll(text, "___", "_");
  ReplaceAll(text, "__", "_");
  if (!text.empty() && text.back() == '_') {
    text.pop_back();
  }
  return text.empty() ? "_" : text;
}

int32_t GetColumnNameCount(const TColumnNameSet& set) {
  return HeaderValue(set, 1);
}

int32_t GetColumnVariableCount(const TColumnNameSet& set) {
  return HeaderValue(set, 2);
}

std::string BuildColumnName(const TColumnNameSet& set, int32_t column, bool* cut) try {
  const int32_t variables = GetColumnVariableCount(set);
  if (variables < 0 || static_cast<size_t>(variables) >= set.size()) {
    QmException::Throw("The column-name set holds fewer formats than its header counts", kClassName);
  }
  std::vector<std::string> levels(static_cast<size_t>(variables));
  int32_t rest = column;
  for (int32_t v = variables; v >= 1; --v) {
    const QmFormat& format = set[static_cast<size_t>(v)];
    if (format.GetNumLines() == 0) {
      QmException::ThrowFormatted("The column variable %s has no values", kClassName, format.GetName());
    }
    levels[static_cast<size_t>(v - 1)] = format.GetLine(rest % format.GetNumLines()).GetLabel();
    rest /= format.GetNumLines();
  }
  const std::string separator = set.front().GetLine(0).GetLabel();
  std::string name;
  for (size_t i = 0; i < levels.size(); ++i) {
    name += (i == 0 ? "" : separator) + levels[i];
  }
  const bool tooLong = name.size() > static_cast<size_t>(kMaxColumnNameLength);
  if (tooLong) {
    name = name.substr(0, kCutNameLength) + "_" + std::to_string(column) + "...";
  }
  if (cut != nullptr) {
    *cut = tooLong;
  }
  return name;
}
QM_TRAIL("BuildColumnName()", kClassName)
