#include "library/search/qm_search_record_pass.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_parallel_runs.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/core/qm_vector.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_record_reader.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_interior_node.h"
#include "library/search/qm_search_leaf.h"

namespace {

constexpr const char* kClassName = "QmSearchRecordPass";
// The progress is reported, and a cancel looked for, whenever a thread has read this many records more.
constexpr int64_t kReportStep = 1000;
// Runs per worker: enough for the threads to even out.
constexpr int32_t kRunsPerWorker = 8;
constexpr uint64_t kFirstRecordBit = uint64_t{1} << 63;

// Reads through GotoRecord, for a file without record readers: the calling thread's alone.
class CurrentRecordReader final : public QmRecordReader {
 public:
  explicit CurrentRecordReader(QmFile& file) : file_(file) {}

  const QmFileRecord& Read(int32_t recordNumber) override {
    file_.GotoRecord(recordNumber);
    return *file_.GetCurrentRecord();
  }

 private:
  QmFile& file_;
};

// Whether the interior node covers the relate node alone.
bool CoversAlone(QmSearchInteriorNode& node, QmRelateNode& relateNode) {
  return node.GetNumResults() == 1 && node.GetRelateNode(0) == relateNode;
}

// The leaves of the subtree, in any order.
std::vector<QmSearchLeaf*> LeavesUnder(QmSearchNode& top) {
  std::vector<QmSearchLeaf*> leaves;
  std::vector<QmSearchNode*> open = {&top};
  while (!open.empty()) {
    QmSearchNode* node = open.back();
    open.pop_back();
    if (auto* leaf = dynamic_cast<QmSearchLeaf*>(node)) {
      leaves.push_back(leaf);
      continue;
    }
    for (QmSearchNode* child : {node->GetLeftChild(), node->GetRightChild()}) {
      if (child != nullptr) {
        open.push_back(child);
      }
    }
  }
  return leaves;
}

int16_t Percent(int64_t part, int64_t whole) noexcept {
  return static_cast<int16_t>(whole > 0 ? part * 100 / whole : 100);
}

}  // namespace

// What a worker writes at every record lies on cache lines of its own, wherever the threads' allocations happen to
// lie (the calling thread's among the leaves that every worker reads): the worker itself, its buffers and words, and
// its reader's record (QmRecordReader).
struct alignas(kQmCacheLine) QmSearchRecordPass::Worker {
  int32_t index = 0;
  std::unique_ptr<QmRecordReader> reader;
  // One set of buffers per leaf.
  QmLineVector<QmSearchTexts> texts;
  // One word per leaf: the pending and the result bits of the word tested.
  QmLineVector<uint64_t> pending;
  QmLineVector<uint64_t> held;
  int64_t sinceReport = 0;
};

QmSearchRecordPass::QmSearchRecordPass(QmFile& file, std::span<QmSearchLeaf* const> leaves, int32_t minimumRunRecords)
    : file_(file), leaves_(leaves), minimumRunRecords_(std::max(minimumRunRecords, 1)) {}

QmSearchRecordPass::~QmSearchRecordPass() = default;

void QmSearchRecordPass::FindSparedLeaves() {
  const size_t count = leaves_.size();
  spared_.assign(count, {});
  negated_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    QmSearchLeaf& leaf = *leaves_[i];
    negated_[i] = leaf.GetNegated() ? 1 : 0;
    for (const bool outcome : {false, true}) {
      std::vector<size_t>& spared = spared_[i][outcome ? 1 : 0];
      QmSearchNode* node = &leaf;
      for (QmSearchInteriorNode* parent = leaf.GetParent();
           parent != nullptr && parent->GetAndFlag() != outcome && CoversAlone(*parent, leaf.GetRelateNode(0));
           node = parent, parent = parent->GetParent()) {
        QmSearchNode* other = parent->GetLeftChild() == node ? parent->GetRightChild() : parent->GetLeftChild();
        if (other == nullptr) {
          continue;
        }
        for (QmSearchLeaf* decided : LeavesUnder(*other)) {
          const auto at = std::find(leaves_.begin() + static_cast<std::ptrdiff_t>(i) + 1, leaves_.end(), decided);
          if (at != leaves_.end()) {
            spared.push_back(static_cast<size_t>(at - leaves_.begin()));
          }
        }
      }
      std::sort(spared.begin(), spared.end());
    }
  }
}

std::vector<std::pair<size_t, size_t>> QmSearchRecordPass::CutRuns(int32_t wanted) const {
  const int64_t each = std::max<int64_t>(minimumRunRecords_, (visitCount_ + wanted - 1) / std::max(wanted, 1));
  std::vector<std::pair<size_t, size_t>> runs;
  size_t first = 0;
  int64_t taken = 0;
  for (size_t k = 0; k < visit_.size(); ++k) {
    taken += std::popcount(visit_[k]);
    if (taken >= each) {
      runs.emplace_back(first, k + 1);
      first = k + 1;
      taken = 0;
    }
  }
  if (runs.empty() || taken > 0) {
    runs.emplace_back(first, visit_.size());
  } else {
    runs.back().second = visit_.size();
  }
  return runs;
}

void QmSearchRecordPass::Run(QmProgressInterface& progress, bool reporting) try {
  const size_t count = leaves_.size();
  visit_.assign((static_cast<size_t>(file_.GetNumRecords()) + 63) / 64, 0);
  pending_.clear();
  results_.clear();
  for (QmSearchLeaf* leaf : leaves_) {
    pending_.push_back(leaf->GetPendingSet().GetRecordWords());
    results_.push_back(leaf->GetResultSet(0).GetRecordWords());
    for (size_t k = 0; k < visit_.size(); ++k) {
      visit_[k] |= pending_.back()[k];
    }
  }
  FindSparedLeaves();
  visitCount_ = 0;
  for (const uint64_t word : visit_) {
    visitCount_ += std::popcount(word);
  }
  std::unique_ptr<QmRecordReader> reader = file_.NewRecordReader();
  const int32_t threads = reader != nullptr ? QmGetWorkerThreads() : 1;
  if (reader == nullptr) {
    reader = std::make_unique<CurrentRecordReader>(file_);
  }
  const std::vector<std::pair<size_t, size_t>> runs = CutRuns(threads * kRunsPerWorker);
  QmParallelRuns parallel(static_cast<int32_t>(runs.size()), threads);
  std::vector<Worker> workers(static_cast<size_t>(parallel.GetWorkerCount()));
  workers[0].reader = std::move(reader);
  progress_ = reporting ? &progress : nullptr;
  done_ = 0;
  canceled_ = false;
  parallel.Run([&](int32_t run, int32_t index) {
    Worker& worker = workers[static_cast<size_t>(index)];
    if (worker.texts.empty()) {
      worker.index = index;
      if (worker.reader == nullptr) {
        worker.reader = file_.NewRecordReader();
      }
      worker.texts.resize(count);
      worker.pending.resize(count);
      worker.held.resize(count);
    }
    TestRun(parallel, run, runs[static_cast<size_t>(run)], worker);
  });
  for (size_t i = 0; i < count; ++i) {
    leaves_[i]->GetPendingSet().SetRecordWords(pending_[i]);
    leaves_[i]->GetResultSet(0).SetRecordWords(results_[i]);
  }
}
QM_TRAIL_STD("Run()", kClassName)

void QmSearchRecordPass::TestRun(const QmParallelRuns& parallel, int32_t run, std::pair<size_t, size_t> words,
                                 Worker& worker) {
  const size_t count = leaves_.size();
  // The word's pending and result bits of each leaf.
  QmLineVector<uint64_t>& pending = worker.pending;
  QmLineVector<uint64_t>& held = worker.held;
  for (size_t k = words.first; k < words.second; ++k) {
    uint64_t left = visit_[k];
    if (left == 0) {
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      pending[i] = pending_[i][k];
      held[i] = results_[i][k];
    }
    const auto firstRecord = static_cast<int32_t>(64 * k + 1);
    while (left != 0) {
      const int offset = std::countl_zero(left);
      const uint64_t bit = kFirstRecordBit >> offset;
      left ^= bit;
      const QmFileRecord& record = worker.reader->Read(firstRecord + offset);
      for (size_t i = 0; i < count; ++i) {
        if ((pending[i] & bit) == 0) {
          continue;
        }
        const bool outcome = leaves_[i]->TestRecord(record, worker.texts[i]);
        if (outcome) {
          held[i] |= bit;
        }
        for (const size_t j : spared_[i][outcome != (negated_[i] != 0) ? 1 : 0]) {
          if ((pending[j] & bit) != 0) {
            pending[j] ^= bit;
            // Decided false: a negated leaf's positive outcome true.
            held[j] |= negated_[j] != 0 ? bit : 0;
          }
        }
      }
      if (++worker.sinceReport == kReportStep && !Report(parallel, run, worker)) {
        return;
      }
    }
    for (size_t i = 0; i < count; ++i) {
      pending_[i][k] = 0;
      results_[i][k] = held[i];
    }
  }
}

bool QmSearchRecordPass::Report(const QmParallelRuns& parallel, int32_t run, Worker& worker) {
  const int64_t done = done_.fetch_add(worker.sinceReport, std::memory_order_relaxed) + worker.sinceReport;
  worker.sinceReport = 0;
  if (worker.index == 0 && progress_ != nullptr) {
    progress_->SetPercentComplete(Percent(done, visitCount_));
    if (!progress_->ShouldContinue()) {
      canceled_ = true;
      QmSearchCanceledException::ThrowFormatted("Search cancelled by user", "QmSearchBase");
    }
  }
  return !canceled_.load(std::memory_order_relaxed) && !parallel.IsStopped(run);
}
