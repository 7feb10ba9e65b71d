// The SAS program of an export, made from a dictionary (a hand-written one is outside input) for the session kind
// its [Session Options] name. A dictionary that reads gives a program, unless the writer refuses a path or a format
// value that cannot stand in a program; the program then holds no free text outside its literals and comments
// (every line ends outside a literal and outside a comment, and no double-quoted literal holds a macro trigger), its
// lines all end alike, every label decodes to a name of the dictionary (cut to 40 characters) given to a valid SAS
// name that no other name takes, every input statement reads each field into a variable of its own (a name the
// dictionary repeats in a section included), and writing it twice gives the same bytes.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/export/sas_program.h"
#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "library/core/qm_ascii_case.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

constexpr int32_t kOpenMode = QM_IO_READ | QM_IO_SHARE_READ | QM_IO_SHARE_WRITE;

// The statistic of a session of the kind the dictionary names.
int32_t StatisticOf(QmIniFile& dictionary) {
  const int32_t index = dictionary.GetSectionIndex("Session Options", 0, false);
  const std::string type = index >= 0 ? dictionary.GetSection(index)->GetString("Type", "") : "";
  return type == "Rate"                          ? 1
         : type == "Survival"                    ? 5
         : type == "Case Listing"                ? 8
         : type == "MP-SIR"                      ? 11
         : type == "Limited-Duration Prevalence" ? 12
                                                 : 0;
}

// The names the program may label: the variables' names, the format sections' names and the page type, without
// "[" and "]", cut to 40 characters.
std::set<std::string> DictionaryNames(QmIniFile& dictionary) {
  std::set<std::string> names = {"Page type"};
  const auto add = [&](std::string name) {
    std::erase_if(name, [](char c) { return c == '[' || c == ']'; });
    names.insert(name.substr(0, 40));
  };
  for (int32_t s = 0; s < dictionary.GetNumSections(); ++s) {
    QmIniSection& section = *dictionary.GetSection(s);
    const std::string name = section.GetName() != nullptr ? section.GetName() : "";
    if (name.starts_with("[Format=")) {
      add(QmFormat::NameOfSection(name.c_str()));
    }
    for (int32_t l = 0; l < section.GetNumLines(); ++l) {
      const std::string key = section.GetLine(l).GetKey();
      if (key.starts_with("Var") && key.ends_with("Name")) {
        add(section.GetLine(l).GetValue());
      }
    }
  }
  return names;
}

// Scans a line: literals end with their quote (a doubled quote stays inside), comments with "*/". Returns the
// decoded literals; the line must end outside both, and no double-quoted literal may hold "&" or "%".
std::vector<std::string> Literals(std::string_view line) {
  std::vector<std::string> literals;
  for (size_t i = 0; i < line.size();) {
    if (line.substr(i, 2) == "/*") {
      const size_t end = line.find("*/", i + 2);
      Check(end != std::string_view::npos, "a comment does not end on its line");
      i = end + 2;
    } else if (line[i] == '\'' || line[i] == '"') {
      const char quote = line[i];
      std::string literal;
      size_t j = i + 1;
      for (;; ++j) {
        Check(j < line.size(), "a literal does not end on its line");
        if (line[j] == quote && j + 1 < line.size() && line[j + 1] == quote) {
          literal += quote;
          ++j;
        } else if (line[j] == quote) {
          break;
        } else {
          literal += line[j];
        }
      }
      Check(quote == '\'' || literal.find_first_of("&%") == std::string::npos,
            "a double-quoted literal holds a macro trigger");
      literals.push_back(literal);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return literals;
}

bool IsSasName(std::string_view name) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  return !name.empty() && name.size() <= 32 && letter(name.front()) &&
         std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

void CheckProgram(const std::string& program, QmIniFile& dictionary) {
  const int32_t options = dictionary.GetSectionIndex("Export Options", 0, false);
  const std::string fileFormat = options >= 0 ? dictionary.GetSection(options)->GetString("File format", "") : "";
  const std::string eol = fileFormat == "UNIX" ? "\n" : "\r\n";
  Check(program.ends_with(eol), "the program does not end with its line end");
  const std::set<std::string> names = DictionaryNames(dictionary);
  std::set<std::string> sasNames;
  bool labels = false;
  // The variables of the input statement being read (one that goes on over several lines).
  std::optional<std::set<std::string>> inputs;
  bool formats = false;
  for (size_t start = 0; start < program.size();) {
    const size_t end = program.find(eol, start);
    Check(end != std::string::npos, "a line does not end with the program's line end");
    const std::string line = program.substr(start, end - start);
    Check(line.find_first_of("\r\n") == std::string::npos, "a line holds another line end");
    const std::vector<std::string> literals = Literals(line);
    // The label statement: a line per name, then "    ;" (on the statement's own line when it names none).
    labels = (line.starts_with("  label ") && !line.ends_with(";")) || (labels && line != "    ;");
    if (labels) {
      const size_t equals = line.find(" = ");
      Check(equals != std::string::npos && literals.size() == 1, "a label line is not NAME = literal");
      const size_t first = line.starts_with("  label ") ? 8 : 4;
      const std::string name = line.substr(first, equals - first);
      Check(IsSasName(name), "a label names no valid SAS name");
      std::string folded = name;
      for (char& c : folded) {
        c = AsciiLower(c);
      }
      Check(sasNames.insert(folded).second, "two names share one SAS name");
      Check(names.count(literals.front()) == 1, "a label is no name of the dictionary");
    }
    const std::string word = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    // The value lines of the value formats ("proc format;" to "run;") may read like statements.
    formats = line == "proc format;" || (formats && line != "run;");
    if (inputs && word == ";") {
      inputs.reset();
    } else if (inputs || (!formats && word.starts_with("input ") && !word.ends_with(";"))) {
      const bool opening = !inputs;
      if (opening) {
        inputs.emplace();
      }
      std::string name = word.substr(opening ? 6 : 0);
      name = name.substr(0, name.find(' '));
      for (char& c : name) {
        c = AsciiLower(c);
      }
      Check(inputs->insert(name).second, "an input statement reads two fields into one variable");
    }
    start = end + eol.size();
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(sas_program) {
  const std::filesystem::path folder = orbalux_fuzz::ScratchFolder();
  const std::string dictionaryPath = (folder / "export.dic").string();
  const std::string first = (folder / "first.sas").string();
  const std::string second = (folder / "second.sas").string();
  orbalux_fuzz::WriteFile(dictionaryPath, input);
  std::unique_ptr<QmIniFile> dictionary;
  if (!Accepts([&] { dictionary = std::make_unique<QmIniFile>(dictionaryPath.c_str(), true, false, kOpenMode); })) {
    return;
  }
  const TSession session(StatisticOf(*dictionary));
  if (!Accepts([&] { ExportSASData(first.c_str(), dictionaryPath.c_str(), session); })) {
    return;
  }
  const std::string program = orbalux_fuzz::ReadFile(first);
  CheckProgram(program, *dictionary);
  ExportSASData(second.c_str(), dictionaryPath.c_str(), session);
  Check(orbalux_fuzz::ReadFile(second) == program, "the program written twice differs");
}
