// Sets up, once per test program, what library start-up would: the flag types, the filter kinds, the global
// format library, the record-action readers and the transaction layer's support of the files.
#include <gtest/gtest.h>

#include "library/search/qm_record_action.h"
#include "library/search/qm_transaction_support.h"
#include "tests/library/files/library_environment.h"

namespace {

class SearchEnvironment : public LibraryEnvironment {
 public:
  void SetUp() override {
    LibraryEnvironment::SetUp();
    QmRecordAction::InitializeRegistry();
    QmInstallTransactionSupport();
  }
};

[[maybe_unused]] ::testing::Environment* const theEnvironment =
    ::testing::AddGlobalTestEnvironment(new SearchEnvironment);

}  // namespace
