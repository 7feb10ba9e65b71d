// The library's whole-file writers with each of their write calls failing in turn (tests/support/write_faults.h): a
// replacement alone, several committed together, and an ini document written back. After any failure each target
// holds its old bytes or its new ones, never a part, and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <string>

#include "library/io/qm_file_replacement.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"
#include "tests/support/write_faults.h"

namespace {

using write_faults::ExpectWholeAfterEveryFailure;

constexpr const char* kOld = "the file before\n";

// A text of several of the stream's buffers, so that it is written in several calls.
std::string NewText(char mark) {
  return std::string(300000, mark) + "\n";
}

TEST(ReplacedFilesTest, OneReplacementAndSeveralTogether) {
  const io_test::TempDir dir;
  const std::string first = dir.Path("first.txt");
  const std::string second = dir.Path("second.txt");
  ExpectWholeAfterEveryFailure("one replacement", dir.Path(), {{first, true, kOld}}, [&] {
    QmFileReplacement replacement(first.c_str());
    const std::string text = NewText('a');
    replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
    replacement.Commit();
    return true;
  });
  ExpectWholeAfterEveryFailure("replacements together", dir.Path(), {{first, true, kOld}, {second, false, ""}}, [&] {
    QmFileReplacement one(first.c_str());
    QmFileReplacement two(second.c_str());
    const std::string text = NewText('b');
    one.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
    two.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
    QmFileReplacement::CommitTogether({&one, &two});
    return true;
  });
}

TEST(ReplacedFilesTest, IniDocument) {
  const io_test::TempDir dir;
  const std::string path = dir.Path("formats.ini");
  ExpectWholeAfterEveryFailure("ini document", dir.Path(), {{path, true, "[Format=Sex]\n1=Male\n2=Female\n"}}, [&] {
    QmIniFile document(path.c_str(), true, false, QM_IO_READ);
    document.GetSection("Format=Sex")->SetString("9", "Unknown");
    document.Write(true, QM_IO_READ);
    return true;
  });
}

}  // namespace
