// Sets up, once per test program, what library start-up would: the flag types, the filter kinds, the global
// format library, the record-action readers and the transaction layer's support of the files.
#include <gtest/gtest.h>

#include <memory>

#include "library/files/qm_filter.h"
#include "library/files/qm_flag_type.h"
#include "library/files/qm_format_lib.h"
#include "library/files/qm_global_format_lib.h"
#include "library/search/qm_record_action.h"
#include "library/search/qm_transaction_support.h"

namespace {

class SearchEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    QmInitializeFlagTypeRegistry();
    QmFilter::InitializeRegistry();
    QmSetGlobalFormatLib(std::make_unique<QmFormatLib>());
    QmRecordAction::InitializeRegistry();
    QmInstallTransactionSupport();
  }
  void TearDown() override {
    QmSetGlobalFormatLib(nullptr);
    QmFilter::FinalizeRegistry();
    QmShutdownFlagTypeRegistry();
  }
};

[[maybe_unused]] ::testing::Environment* const theEnvironment =
    ::testing::AddGlobalTestEnvironment(new SearchEnvironment);

}  // namespace
