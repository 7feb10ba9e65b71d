/*
 * Turns an export dictionary into the text of a SAS program that reads the exported data file. The
 * constructor takes the file options and chooses the data sets by session type, and Program then
 * appends the statements in order to one string. The steps share names_, a table filled through
 * MakeSasName that ties each dictionary name to one valid and unique SAS name and to its text
 * length. Formats enter their names first, lengths are stored next, and the input, label and
 * format statements rely on both. Text from the dictionary is quoted or checked on its way into
 * the program.
 */
#include "engine/export/sas_program.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "engine/export/export_fields.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "ExportSASData";
// SAS names hold at most 32 characters. A limit of 30 leaves room for the letter MakeSasName adds
// on a collision and for the "f" that ends a format name.
constexpr size_t kMaxSasName = 30;
constexpr size_t kMaxLabel = 40;

// Compares ranges instead of asking the locale, so a byte outside ASCII is never taken for a
// letter in a SAS name.
bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiAlphanumeric(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

// SAS does not tell upper from lower case in names, so "Age" and "AGE" would be one variable.
bool SameSasName(std::string_view a, std::string_view b) {
  return CompareNoCase(a, b) == 0;
}

bool BeginsWithSasName(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && SameSasName(name.substr(0, prefix.size()), prefix);
}

// A SAS literal between double quotes (a double quote inside doubled), or between single quotes when the text holds
// a macro trigger ("&" or "%"), which a double-quoted literal would resolve; a single-quoted literal resolves
// nothing.
std::string SasLiteral(std::string_view text) {
  return QuoteField(text, text.find_first_of("&%") != std::string_view::npos ? '\'' : '"');
}

// A word of the shell: the text as it stands when it holds only characters the shell takes literally, else between
// single quotes (a single quote inside written as '\''); a name beginning with "-" gets "./" so that it is no option.
std::string ShellWord(std::string_view text) {
  std::string word(text);
  // This runs before the quoting test, since quotes would not keep a program from reading the name
  // as an option.
  if (word.starts_with("-")) {
    word = "./" + word;
  }
  // An empty word needs the quotes as well, or the shell would drop it; all_of alone would accept
  // it.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return IsAsciiAlphanumeric(c) || std::strchr("@%+=:,./_-", c) != nullptr;
  });
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    // The name it's becomes 'it'\''s': the quote is closed, an escaped one is added, and the quote
    // is opened again.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// A data path stands in literals and in a comment: no control character, no "*/".
void CheckDataPath(const std::string& path) {
  // The cast keeps bytes above 127 from counting as negative, and so as control characters, where
  // char is signed.
  const bool control = std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  if (control || path.find("*/") != std::string::npos) {
    QmException::ThrowFormatted("The data file name cannot be written into a SAS program: %s", kClassName,
                                path.c_str());
  }
}

// A key of a value format is a SAS value range: digits, letters, blanks, ".", "+", "-" and "<" only.
void CheckFormatKey(const std::string& key) {
  // Keys are written without quotes in the value statement, so any other character could end or
  // change the statement. An empty key would leave a label without a range.
  const bool valid = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return IsAsciiAlphanumeric(c) || std::strchr(" .+-<", c) != nullptr;
  });
  if (!valid) {
    QmException::ThrowFormatted("The format value \"%s\" cannot be written into a SAS program", kClassName,
                                key.c_str());
  }
}

// The length is in bytes, at least 1 because SAS has no text of length 0, and is capped to what
// the 16-bit field holds.
int16_t LabelLength(const TSessionVar& variable) {
  size_t longest = 0;
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    longest = std::max(longest, std::strlen(variable.GetFormat(i)->GetLabel()));
  }
  return static_cast<int16_t>(std::min<size_t>(std::max<size_t>(longest, 1), INT16_MAX));
}

// A name that does not begin with a letter gets a "V" in front, and a run of other characters
// becomes one underscore. "5-year (all)" turns into "V5_year_all", with the underscore left by the
// closing parenthesis removed.
std::string Candidate(const std::string& dictionaryName) {
  std::string candidate = !dictionaryName.empty() && IsAsciiLetter(dictionaryName.front()) ? "" : "V";
  for (const char c : dictionaryName) {
    if (IsAsciiAlphanumeric(c)) {
      candidate += c;
    } else if (candidate.empty() || candidate.back() != '_') {
      candidate += '_';
    }
  }
  if (!candidate.empty() && candidate.back() == '_') {
    candidate.pop_back();
  }
  // Underscores are given up from the left, one at a time, before letters are cut. A candidate of
  // 32 characters with three underscores loses the first two and keeps all its words.
  while (candidate.size() > kMaxSasName && candidate.find('_') != std::string::npos) {
    candidate.erase(candidate.find('_'), 1);
  }
  if (candidate.size() > kMaxSasName) {
    candidate.resize(kMaxSasName);
  }
  return candidate;
}

// A data set: its name, its page-type values (labels and numeric) and the dictionary section of its variables.
struct DataSet {
  const char* name;
  const char* labelType;
  const char* numericType;
  const char* section;
};

// A table with a single data set has no page types; its empty type texts are not used, because the
// program then has one plain input statement.
constexpr DataSet kCaseListing[] = {{"casedat", "", "", "Variables"}};
// The generated program compares these texts and digits with the first field of each record, so
// they have to equal what the exporter writes there.
constexpr DataSet kSurvival[] = {{"lifedat", "Survival Life Page", "0", "Life Page Variables"},
                                 {"sumdat", "Survival Summary Page", "1", "Summary Page Variables"},
                                 {"ztestdat", "Survival Z-Test Page", "2", "Z-Statistics Page Variables"},
                                 {"plifedat", "Survival Period Life Page", "3", "Period Life Page Variables"},
                                 {"psumdat", "Survival Period Summary Page", "4", "Period Summary Page Variables"}};
constexpr DataSet kMpSir[] = {{"oedat", "MPSir OE Page", "0", "MPSir O/E Page Variables"},
                              {"freqdat", "MPSir Frequency Page", "1", "MPSir Frequency Page Variables"}};
constexpr DataSet kPrevalence[] = {{"prevdat", "Prevalence Page", "0", "Prevalence Page Variables"},
                                   {"sumsvdat", "Summary Survival Page", "1", "Summary Survival Page Variables"},
                                   {"survdat", "Detailed Survival Page", "2", "Detailed Survival Page Variables"}};
constexpr DataSet kFrequency[] = {{"freqdat", "", "", "Variables"}};
constexpr DataSet kRate[] = {{"ratedat", "", "", "Variables"}};

class SasProgramWriter {
 public:
  SasProgramWriter(QmIniFile& dictionary, const char* sasFile, const TSession& session)
      : dictionary_(dictionary), sasFile_(sasFile), session_(session) {
    const std::string fileFormat = Value("Export Options", "File format");
    // Any format other than "UNIX" counts as Windows, for the line ends of this program as well as
    // for the reading of the data file.
    unix_ = fileFormat == "UNIX";
    eol_ = unix_ ? "\n" : "\r\n";
    const std::string variableFormat = Value("Export Options", "Variable format");
    quotedLabels_ = variableFormat == "quotedlabels";
    // Quoted labels are labels too; the separate flag only adds the dsd option to the infile
    // statement.
    labels_ = quotedLabels_ || variableFormat == "labels";
    namesIncluded_ = FindSection("Export Options") != nullptr &&
                     FindSection("Export Options")->GetBool("Variable names included", false);
    caseListing_ = session.IsCaseListing() == 1;
    ChooseDataSets();
    for (int32_t i = 0; i < dictionary.GetNumSections(); ++i) {
      const std::string name = dictionary.GetSectionName(i);
      // Section names are accepted with and without the opening bracket. A section without lines
      // is left out, as its value statement would have no ranges.
      if ((name.starts_with("[Format=") || name.starts_with("Format=")) &&
          dictionary.GetSection(i)->GetNumLines() > 0) {
        formatSections_.push_back(dictionary.GetSection(i));
      }
    }
  }

  // The order matters twice. In SAS a length has to stand before the input statement that first
  // uses the variable, and here the input writers look up lengths that WriteLengths has stored.
  // Labels come after the inputs so that every name has been entered by then.
  std::string Program() {
    WriteDataFile();
    WriteValueFormats();
    Line(DataStatement());
    if (!unix_) {
      Line("  /*NOTE: The data file was created using the Windows format line delimiter.*/");
      Line("  /*The TERMSTR=CRLF input option for reading the file in UNIX, requires SAS version 9.*/");
    }
    Line(InfileStatement());
    Line("");
    WriteLengths();
    if (namesIncluded_) {
      Line("  /*NOTE: skipping over field names*/");
      // A bare input reads the first line and drops it, so the input that follows starts at the
      // first data record.
      Line("  if _N_ = 1 then input;");
    }
    // No line end here: the first field or the page type goes on the same line.
    text_ += "  input ";
    if (pageTypes_) {
      WritePageTypeInput();
    } else {
      WriteRecordInput();
    }
    WriteLabels();
    WriteFormatAssociations();
    Line("run;");
    Line("");
    return text_;
  }

 private:
  void Line(const std::string& text) { text_ += text + eol_; }

  QmIniSection* FindSection(const char* name) {
    const int32_t index = dictionary_.GetSectionIndex(name, 0, false);
    return index >= 0 ? dictionary_.GetSection(index) : nullptr;
  }

  std::string Value(const char* section, const char* key) {
    QmIniSection* found = FindSection(section);
    return found != nullptr ? found->GetString(key, "") : "";
  }

  void ChooseDataSets() {
    const auto take = [this](const auto& table, bool pageTypes) {
      pageTypes_ = pageTypes;
      for (const DataSet& set : table) {
        QmIniSection* section = FindSection(set.section);
        // With page types only the sets whose section has lines take part, so the program has no
        // branch for a kind of page that was not exported. A single set is taken even without its
        // section; its pointer is then null, which NameKeys treats as no fields.
        if (!pageTypes || (section != nullptr && section->GetNumLines() > 0)) {
          dataSets_.push_back({set, section});
        }
      }
    };
    if (caseListing_) {
      take(kCaseListing, false);
      return;
    }
    switch (session_.GetSessionType()) {
      case TSession::kSurvival:
        take(kSurvival, true);
        break;
      case TSession::kMpSir:
        take(kMpSir, true);
        break;
      case TSession::kPrevalence:
        take(kPrevalence, true);
        break;
      case TSession::kRate:
        take(kRate, false);
        break;
      default:
        take(kFrequency, false);
        break;
    }
  }

  void WriteDataFile() {
    const std::string dataFile = Value("System", "Output filename");
    // The path is checked before its first use, as it goes into literals and, for a packed file,
    // into a comment.
    CheckDataPath(dataFile);
    const QmFileName data(dataFile.c_str());
    const QmFileName sas(sasFile_);
    std::string name = data.GetCompleteFileName().GetCString();
    // When program and data share a directory, the bare file name is written. The directories are
    // compared as text, so two spellings of one directory count as different and give the full
    // path with the note.
    if (std::string(data.GetDirectory().GetCString()) != sas.GetDirectory().GetCString()) {
      Line("  /*NOTE: Be sure to modify the file path if running under UNIX.*/");
      name = dataFile;
    }
    // The lower-case copy only serves the test of the extension, so "DATA.GZ" is found too; the
    // program keeps the name as it was spelled.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return AsciiLower(c); });
    if (!lower.ends_with(".gz")) {
      Line("filename in1 " + QuoteField(name, '\'') + ";");
      Line("");
      return;
    }
    // Two layers of quoting are needed, in this order: ShellWord prepares the name for the shell,
    // and QuoteField then makes the whole command one SAS literal.
    Line("filename in1 pipe " + QuoteField("gunzip -c " + ShellWord(name), '\'') + ";");
    Line("/*NOTE: If running PC SAS, you must first unzip the file */");
    Line("/*     then use the name of the unzipped file as follows: */");
    Line("/* filename in1 " + QuoteField(data.GetFileName().GetCString(), '\'') + "; */");
    Line("");
  }

  void WriteValueFormats() {
    if (formatSections_.empty()) {
      return;
    }
    Line("proc format;");
    for (QmIniSection* section : formatSections_) {
      // No session is passed, so the name gets no length yet. The position is kept because
      // WriteFormatAssociations later needs the entry itself.
      const int32_t at = MakeSasName(QmFormat::NameOfSection(section->GetName()).c_str(), names_, nullptr);
      formatNames_.push_back(at);
      // The closing "f" is required when the name ends in a digit, which SAS does not allow for a
      // format name: "V5" gives the format "V5f".
      Line("  value " + names_.sasNames[static_cast<size_t>(at)] + "f");
      for (int32_t i = 0; i < section->GetNumLines(); ++i) {
        const std::string key = section->GetLine(i).GetKey();
        CheckFormatKey(key);
        std::string label = section->GetLine(i).GetValue();
        // Both kinds of quote are taken out of the label, so whichever one SasLiteral picks cannot
        // occur inside.
        std::erase_if(label, [](char c) { return c == '"' || c == '\''; });
        Line("    " + key + " = " + SasLiteral(label));
      }
      Line("    ;");
    }
    Line("run;");
    Line("");
  }

  // One data step fills all the sets; with page types, the output statements of the input part
  // decide which set a record goes to.
  std::string DataStatement() const {
    std::string statement = "data";
    for (const auto& [set, section] : dataSets_) {
      statement += " " + std::string(set.name);
    }
    return statement + ";";
  }

  std::string InfileStatement() {
    const std::string delimiter = Value("Export Options", "Field delimiter");
    std::string statement = "  infile in1 ";
    if (quotedLabels_) {
      // With dsd SAS takes a delimiter inside quotes as part of the text and removes the quotes
      // from the value.
      statement += "dsd ";
    }
    statement += "LRECL = 32000 delimiter = ";
    // A tab can only be written as a hexadecimal literal here; a delimiter name that is not listed
    // falls back to a blank.
    statement += delimiter == "tab"          ? "'09'X"
                 : delimiter == "semi-colon" ? "';'"
                 : delimiter == "comma"      ? "','"
                                             : "' '";
    if (!unix_) {
      // Without this option SAS under UNIX would keep the carriage return as part of the last
      // field.
      statement += " TERMSTR = CRLF";
    }
    return statement + ";";
  }

  // One name key ("Var<n>Name") of a section: its value, its number's display type and how many times the name
  // (without "[" and "]") stood before in the section.
  struct NameKey {
    std::string name;
    std::string displayType;
    int32_t repeat = 0;
  };

  static std::vector<NameKey> NameKeys(QmIniSection* section) {
    std::vector<NameKey> keys;
    std::vector<std::string> seen;
    for (int32_t i = 0; section != nullptr && i < section->GetNumLines(); ++i) {
      const std::string key = section->GetLine(i).GetKey();
      // More than 7 characters means that something stands between "Var" and "Name": "Var1Name"
      // passes, "VarName" does not.
      if (key.size() > 7 && key.starts_with("Var") && key.ends_with("Name")) {
        // The last four characters are replaced, so "Var3Name" leads to "Var3DisplayType"; a
        // section without that key gives an empty type.
        const std::string displayKey = key.substr(0, key.size() - 4) + "DisplayType";
        const std::string value = section->GetLine(i).GetValue();
        std::string bare = value;
        std::erase_if(bare, [](char c) { return c == '[' || c == ']'; });
        // Brackets are ignored in the count: "Age" followed by "[Age]" gives the repeats 0 and 1.
        // MakeSasName needs the number to keep the two fields apart.
        const auto repeat = static_cast<int32_t>(std::count(seen.begin(), seen.end(), bare));
        seen.push_back(std::move(bare));
        keys.push_back({value, section->GetString(displayKey.c_str(), ""), repeat});
      }
    }
    return keys;
  }

  void WriteLengths() {
    // A result written with numeric codes has no text fields and needs no length statement. A case
    // listing goes on, since it decides by the display type of each variable.
    if (!caseListing_ && !labels_) {
      return;
    }
    bool written = false;
    for (const auto& [set, section] : dataSets_) {
      for (const auto& [name, displayType, repeat] : NameKeys(section)) {
        // An unformatted variable of a case listing is written as its number, so the session is
        // held back and its length stays 0.
        const bool withSession = !caseListing_ || displayType != "Unformatted";
        const auto at =
            static_cast<size_t>(MakeSasName(name.c_str(), names_, withSession ? &session_ : nullptr, repeat));
        // The statement opens with the first text field and is closed only if one was found, so a
        // file of numbers gets no empty length statement.
        if (names_.lengths[at] != 0) {
          Line((written ? "    " : "  length ") + names_.sasNames[at] + " $" + std::to_string(names_.lengths[at]));
          written = true;
        }
      }
    }
    if (written) {
      Line("    ;");
    }
  }

  // The SAS name of an input field, with " $" for a text.
  std::string InputName(const NameKey& key) {
    // A lookup without the session adds no length, so what WriteLengths decided about text or
    // number stands.
    const auto at = static_cast<size_t>(MakeSasName(key.name.c_str(), names_, nullptr, key.repeat));
    const bool text = names_.lengths[at] != 0 && (caseListing_ || labels_);
    return names_.sasNames[at] + (text ? " $" : "");
  }

  void WriteRecordInput() {
    QmIniSection* section = dataSets_.empty() ? nullptr : dataSets_.front().second;
    const auto keys = NameKeys(section);
    // The first field continues the line that already holds "input"; the others each get a line of
    // their own.
    for (size_t i = 0; i < keys.size(); ++i) {
      Line((i == 0 ? "" : "    ") + InputName(keys[i]));
    }
    Line("    ;");
  }

  void WritePageTypeInput() {
    // Enters the page type in the name table, so that WriteLabels gives it a label like any other
    // variable.
    MakeSasName("Page type", names_, nullptr);
    // The "@" at the end holds the record, so that the input statement of the matching branch can
    // read on in the same line.
    Line(labels_ ? "Page_type $ 60 @;" : "Page_type 1 @;");
    bool first = true;
    for (const auto& [set, section] : dataSets_) {
      const std::string type = labels_ ? SasLiteral(set.labelType) : std::string(set.numericType);
      Line((first ? "    if Page_type = " : "    else if Page_type = ") + type + " then do;");
      first = false;
      text_ += "      input ";
      const auto keys = NameKeys(section);
      // Key 0 is the page type, which has been read already; reading it again would shift every
      // later field by one.
      for (size_t i = 1; i < keys.size(); ++i) {
        const auto at = static_cast<size_t>(MakeSasName(keys[i].name.c_str(), names_, nullptr, keys[i].repeat));
        const bool text = names_.lengths[at] != 0 && labels_;
        Line((i == 1 ? "" : "        ") + names_.sasNames[at] + (text ? " $" : ""));
      }
      Line("        ;");
      // An explicit output switches off the one SAS makes at the end of the step, so the record
      // lands in its own set only.
      Line("      output " + std::string(set.name) + ";");
      Line("    end;");
    }
    // A header record can also stand in the middle of the file, before the first page of a later
    // kind. It matches no page type, so it ends in this branch and reaches no data set.
    if (namesIncluded_) {
      Line("    /*NOTE: skipping over field names*/");
      Line("    else input;");
    }
  }

  void WriteLabels() {
    text_ += "  label ";
    for (size_t i = 0; i < names_.sasNames.size(); ++i) {
      // The label is the dictionary name without brackets, cut to its first 40 bytes, so a name
      // shortened or changed for SAS can still be recognised.
      const std::string label = names_.dictionaryNames[i].substr(0, kMaxLabel);
      Line((i == 0 ? "" : "    ") + names_.sasNames[i] + " = " + SasLiteral(label));
    }
    Line("    ;");
  }

  // Each format section's name takes its value format, and so does every repeat of that name.
  void WriteFormatAssociations() {
    if (formatNames_.empty()) {
      return;
    }
    bool first = true;
    for (const int32_t position : formatNames_) {
      const auto at = static_cast<size_t>(position);
      const std::string format = names_.sasNames[at] + "f.";
      for (size_t i = 0; i < names_.sasNames.size(); ++i) {
        // A field named twice has two entries with the same dictionary name. The format section
        // owns the one with its position, and the repeats above 0 are found by name, so both get
        // the format.
        if (i == at || (names_.repeats[i] > 0 && names_.dictionaryNames[i] == names_.dictionaryNames[at])) {
          Line((first ? "  format " : "    ") + names_.sasNames[i] + " " + format);
          first = false;
        }
      }
    }
    Line("    ;");
  }

  QmIniFile& dictionary_;
  const char* sasFile_;
  const TSession& session_;
  std::string eol_;
  bool unix_ = false;
  bool labels_ = false;
  bool quotedLabels_ = false;
  bool namesIncluded_ = false;
  bool caseListing_ = false;
  bool pageTypes_ = false;
  // The section pointers lead into dictionary_, which must therefore outlive the writer and keep
  // its sections while the program is built.
  std::vector<std::pair<DataSet, QmIniSection*>> dataSets_;
  std::vector<QmIniSection*> formatSections_;
  // Positions in the name table, in step with formatSections_.
  std::vector<int32_t> formatNames_;
  TSasNames names_;
  std::string text_;
};

}  // namespace

// Finds or adds the entry for a dictionary name and returns its position. Name and repeat together
// are the key, so a second call with the same pair gives the same SAS name and may still add the
// length that the first left at 0.
int32_t MakeSasName(const char* name, TSasNames& names, const TSession* session, int32_t repeat) try {
  std::string dictionaryName = name != nullptr ? name : "";
  std::erase_if(dictionaryName, [](char c) { return c == '[' || c == ']'; });
  int32_t position = -1;
  for (size_t i = 0; i < names.dictionaryNames.size() && position < 0; ++i) {
    if (names.dictionaryNames[i] == dictionaryName && names.repeats[i] == repeat) {
      position = static_cast<int32_t>(i);
    }
  }
  if (position < 0) {
    const std::string candidate = Candidate(dictionaryName);
    int32_t collisions = 0;
    for (const std::string& sasName : names.sasNames) {
      // A candidate of the full 30 characters may have been cut, and names given to others cut to
      // the same start also count. The search below then begins nearer to a free letter.
      if (SameSasName(sasName, candidate) ||
          (candidate.size() == kMaxSasName && BeginsWithSasName(sasName, candidate))) {
        ++collisions;
      }
    }
    // The next free letter: a name given already (by an earlier collision) is not given twice.
    std::string sasName;
    for (;; ++collisions) {
      if (collisions > 25) {
        QmException::ThrowFormatted("Too many variables are named like %s", kClassName, candidate.c_str());
      }
      // The letter follows the number of collisions, so the first clash gets "B": three fields
      // named "Age" become "Age", "AgeB" and "AgeC". After "Z" no letter is left and the export
      // ends with the exception.
      sasName = collisions == 0 ? candidate : candidate + static_cast<char>('A' + collisions);
      if (std::none_of(names.sasNames.begin(), names.sasNames.end(),
                       [&](const std::string& given) { return SameSasName(given, sasName); })) {
        break;
      }
    }
    // The four lists are parallel: one position describes one variable in all of them, so they
    // have to grow together.
    names.dictionaryNames.push_back(dictionaryName);
    names.sasNames.push_back(sasName);
    names.lengths.push_back(0);
    names.repeats.push_back(repeat);
    position = static_cast<int32_t>(names.sasNames.size()) - 1;
  }
  int16_t& length = names.lengths[static_cast<size_t>(position)];
  // A length that is set is not looked up again; one that is still 0 may be filled by any later
  // call with a session.
  if (session != nullptr && length == 0) {
    const TSessionVar* variable = session->GetVariable(dictionaryName.c_str());
    // A variable without labels is shown as a number: it gets no text length.
    if (variable != nullptr && variable->GetNumFormats() > 0) {
      length = LabelLength(*variable);
    }
  }
  return position;
}
QM_TRAIL("MakeSasName()", kClassName)

void WriteSasProgram(QmIniFile& dictionary, const char* sasFile, const TSession& session,
                     QmOutputStreamInterface& out) try {
  // The program is complete in memory before the first byte goes out, so a name or key that is
  // refused leaves the stream untouched.
  const std::string program = SasProgramWriter(dictionary, sasFile, session).Program();
  out.Write(program.data(), static_cast<uint32_t>(program.size()));
}
QM_TRAIL("ExportSASData()", kClassName)

bool ExportSASData(const char* sasFile, const char* dictionaryFile, const TSession& session) try {
  QmIniFile dictionary(dictionaryFile, true, false, QM_IO_READ);
  QmFileReplacement replacement(sasFile);
  WriteSasProgram(dictionary, sasFile, session, replacement.GetStream());
  // Commit comes last, so an exception while the dictionary is read or the program is built passes
  // it by.
  replacement.Commit();
  return true;
}
QM_TRAIL("ExportSASData()", kClassName)
