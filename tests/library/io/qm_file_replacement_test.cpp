// Whole-file replacement in two steps: a prepared replacement is on disk beside its target and renamed only by
// Commit; one dropped after Prepare leaves the target and no temporary file.
#include "library/io/qm_file_replacement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/io_test_support.h"

namespace {

void WriteText(QmFileReplacement& replacement, const std::string& text) {
  replacement.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(QmFileReplacementTest, PreparedReplacementsChangeTheirTargetsOnlyWhenCommitted) {
  const io_test::TempDir dir;
  std::ofstream(dir.Path("a.txt")) << "old a";
  {
    QmFileReplacement first(dir.Path("a.txt").c_str());
    QmFileReplacement second(dir.Path("b.txt").c_str());
    WriteText(first, "new a");
    WriteText(second, "new b");
    first.Prepare();
    second.Prepare();
    EXPECT_EQ(io_test::ReadAll(dir.Path("a.txt")), "old a");
    EXPECT_EQ(dir.Names().size(), 3u) << "the target and the two new files";
    first.Commit();
    second.Commit();
  }
  EXPECT_EQ(io_test::ReadAll(dir.Path("a.txt")), "new a");
  EXPECT_EQ(io_test::ReadAll(dir.Path("b.txt")), "new b");
  {
    QmFileReplacement dropped(dir.Path("a.txt").c_str());
    WriteText(dropped, "lost");
    dropped.Prepare();
  }
  EXPECT_EQ(io_test::ReadAll(dir.Path("a.txt")), "new a");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

}  // namespace
