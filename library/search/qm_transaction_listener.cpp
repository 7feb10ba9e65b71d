#include "library/search/qm_transaction_listener.h"

#include <algorithm>

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kMulti = "QmMultiTransactionListener";

}  // namespace

void QmTransactionListener::TLTransactionBegun(QmTransaction&) {}

void QmTransactionListener::TLFileEntered(QmTransaction&, QmFile&) {}

void QmTransactionListener::TLFileLeft(QmTransaction&, QmFile&, bool) {}

void QmTransactionListener::TLTransactionEnded(QmTransaction&) {}

template <class Event>
void QmMultiTransactionListener::Dispatch(Event&& event) {
  dispatching_ = true;
  if (!listeners_.empty()) {
    std::vector<QmTransactionListener*> order;
    order.reserve(listeners_.size());
    for (const auto& [priority, listener] : listeners_) {
      order.push_back(listener);
    }
    for (QmTransactionListener* listener : order) {
      const bool held = std::any_of(listeners_.begin(), listeners_.end(),
                                    [listener](const auto& entry) { return entry.second == listener; });
      if (held) {
        event(*listener);
      }
    }
  }
  ExitListener();
}

void QmMultiTransactionListener::TLTransactionBegun(QmTransaction& transaction) try {
  Dispatch([&](QmTransactionListener& listener) { listener.TLTransactionBegun(transaction); });
}
QM_TRAIL_STD("TLTransactionBegun()", kMulti)

void QmMultiTransactionListener::TLFileEntered(QmTransaction& transaction, QmFile& table) try {
  Dispatch([&](QmTransactionListener& listener) { listener.TLFileEntered(transaction, table); });
}
QM_TRAIL_STD("TLFileEntered()", kMulti)

void QmMultiTransactionListener::TLFileLeft(QmTransaction& transaction, QmFile& table, bool committed) try {
  Dispatch([&](QmTransactionListener& listener) { listener.TLFileLeft(transaction, table, committed); });
}
QM_TRAIL_STD("TLFileLeft()", kMulti)

void QmMultiTransactionListener::TLTransactionEnded(QmTransaction& transaction) try {
  Dispatch([&](QmTransactionListener& listener) { listener.TLTransactionEnded(transaction); });
}
QM_TRAIL_STD("TLTransactionEnded()", kMulti)

void QmMultiTransactionListener::AddListener(int32_t priority, QmTransactionListener& listener) try {
  if (dispatching_) {
    pending_.emplace_back(priority, &listener);
  } else {
    Put(priority, listener);
  }
}
QM_TRAIL_STD("AddListener()", kMulti)

void QmMultiTransactionListener::RemoveListener(QmTransactionListener& listener) {
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second == &listener; });
  std::erase_if(pending_, [&](const auto& entry) { return entry.second == &listener; });
}

void QmMultiTransactionListener::ExitListener() try {
  dispatching_ = false;
  for (const auto& [priority, listener] : pending_) {
    Put(priority, *listener);
  }
  pending_.clear();
}
QM_TRAIL_STD("ExitListener()", kMulti)

void QmMultiTransactionListener::Put(int32_t priority, QmTransactionListener& listener) {
  const auto held =
      std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& entry) { return entry.second == &listener; });
  if (held != listeners_.end()) {
    listeners_.erase(held);
  }
  listeners_.emplace(priority, &listener);
}

QmMultiTransactionListener& QmGetGlobalTransactionListener() {
  static QmMultiTransactionListener global;
  return global;
}
