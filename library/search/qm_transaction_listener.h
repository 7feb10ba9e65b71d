// QmTransactionListener: an observer of transactions. Every transaction tells the process's one global
// transaction listener when it begins, when it takes up a table, when it leaves the table (and whether it
// committed), and when it ends: Begun and FileEntered when it is made, FileLeft and Ended when it is destroyed.
//
// QmMultiTransactionListener: the global listener; it passes each event on to the listeners it holds, from the
// highest priority to the lowest, listeners of equal priority in the order they were put in. A listener put in
// while an event is being passed on waits in a pending list until that event has reached everyone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QmFile;
class QmTransaction;

class QmTransactionListener {
 public:
  QmTransactionListener() = default;
  QmTransactionListener(const QmTransactionListener&) = delete;
  QmTransactionListener& operator=(const QmTransactionListener&) = delete;
  virtual ~QmTransactionListener() = default;

  virtual void TLTransactionBegun(QmTransaction& transaction);
  virtual void TLFileEntered(QmTransaction& transaction, QmFile& table);
  virtual void TLFileLeft(QmTransaction& transaction, QmFile& table, bool committed);
  virtual void TLTransactionEnded(QmTransaction& transaction);
};

class QmMultiTransactionListener : public virtual QmTransactionListener {
 public:
  void TLTransactionBegun(QmTransaction& transaction) override;
  void TLFileEntered(QmTransaction& transaction, QmFile& table) override;
  void TLFileLeft(QmTransaction& transaction, QmFile& table, bool committed) override;
  void TLTransactionEnded(QmTransaction& transaction) override;

  // Puts the listener (not owned) in at the priority, moving it there when it is held already. During an event
  // the change waits until the event has reached every listener.
  void AddListener(int32_t priority, QmTransactionListener& listener);
  // Takes the listener out (also from the pending changes); it hears nothing more, not even the rest of an event
  // being passed on.
  void RemoveListener(QmTransactionListener& listener);
  // Ends an event: the pending changes are carried out in the order they were asked for.
  void ExitListener();

 private:
  // Calls event on every listener held, the highest priority first; a listener taken out meanwhile is skipped.
  template <class Event>
  void Dispatch(Event&& event);
  void Put(int32_t priority, QmTransactionListener& listener);

  std::multimap<int32_t, QmTransactionListener*, std::greater<int32_t>> listeners_;
  std::vector<std::pair<int32_t, QmTransactionListener*>> pending_;
  bool dispatching_ = false;
};

// The process's global transaction listener.
QmMultiTransactionListener& QmGetGlobalTransactionListener();
