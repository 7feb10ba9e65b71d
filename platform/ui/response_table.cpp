/*
 * Looks up the entry for a command, message or notification and runs its handler on the object
 * that was asked. The Do... methods take the table from the virtual GetResponseTable, so a call
 * through the base class reaches the derived class's entries, and then hand the object to the
 * entry's stored function. The Route... functions offer a command to a chain in order and stop at
 * the first handler that answers true.
 */
#include "platform/ui/response_table.h"

#include "library/core/qm_exception.h"

// Recurses into the bases once the table's own entries have failed, so a derived entry hides a
// base entry for the same id. Bases are held by address and must outlive the tables that name
// them.
const TResponseEntry* TResponseTable::Find(const std::function<bool(const TResponseEntry&)>& matches) const {
  for (const TResponseEntry& entry : entries_) {
    if (matches(entry)) {
      return &entry;
    }
  }
  for (const TResponseTable* base : bases_) {
    if (const TResponseEntry* entry = base->Find(matches)) {
      return entry;
    }
  }
  return nullptr;
}

const TResponseEntry* TResponseTable::FindCommand(uint32_t id) const {
  return Find([id](const TResponseEntry& e) {
    return e.kind == TResponseEntry::TKind::kCommand && id >= e.first && id <= e.last;
  });
}

// A command entry without an enabler is passed over, so an enabler in a base table still counts
// when the derived table lists the bare command.
const TResponseEntry* TResponseTable::FindEnabler(uint32_t id) const {
  return Find([id](const TResponseEntry& e) {
    return e.enabler != nullptr &&
           (e.kind == TResponseEntry::TKind::kCommand || e.kind == TResponseEntry::TKind::kEnabler) && id >= e.first &&
           id <= e.last;
  });
}

const TResponseEntry* TResponseTable::FindMessage(uint32_t message) const {
  return Find(
      [message](const TResponseEntry& e) { return e.kind == TResponseEntry::TKind::kMessage && e.first == message; });
}

const TResponseEntry* TResponseTable::FindNotify(uint32_t id, uint32_t code) const {
  return Find([id, code](const TResponseEntry& e) {
    return e.kind == TResponseEntry::TKind::kNotify && e.first == id && e.last == code;
  });
}

const TResponseTable& TEventHandler::Table() {
  static const TResponseTable table;
  return table;
}

bool TEventHandler::DoCommand(uint32_t id) {
  const TResponseEntry* entry = GetResponseTable().FindCommand(id);
  if (entry == nullptr) {
    return false;
  }
  entry->command(*this, id);
  return true;
}

bool TEventHandler::DoCommandEnable(TCommandEnabler& enabler) {
  const TResponseTable& table = GetResponseTable();
  if (const TResponseEntry* entry = table.FindEnabler(enabler.GetId())) {
    entry->enabler(*this, enabler);
    return true;
  }
  if (table.FindCommand(enabler.GetId()) != nullptr) {
    enabler.Enable(true);
    return true;
  }
  return false;
}

bool TEventHandler::DoMessage(uint32_t message, WPARAM wParam, LPARAM lParam, TResult& result) {
  const TResponseEntry* entry = GetResponseTable().FindMessage(message);
  if (entry == nullptr) {
    return false;
  }
  result = entry->message(*this, wParam, lParam);
  return true;
}

bool TEventHandler::DoNotify(uint32_t id, uint32_t code, TNotify* data, TResult& result) {
  const TResponseEntry* entry = GetResponseTable().FindNotify(id, code);
  if (entry == nullptr) {
    return false;
  }
  // An entry made from a handler without parameters has command set instead; the record is dropped
  // and the answer is 0.
  if (entry->notify) {
    result = entry->notify(*this, data);
  } else {
    entry->command(*this, id);
    result = 0;
  }
  return true;
}

// matches comes from the dynamic_cast in Record, whose static_cast therefore runs after the type
// has been confirmed.
TNotify& response_detail::CheckRecord(TNotify* data, bool matches, uint32_t code) {
  if (data == nullptr || !matches) {
    QmException::ThrowFormatted("The handler of notification %d does not take the record it carries.", "TResponseTable",
                                static_cast<int>(code));
  }
  return *data;
}

bool RouteCommand(const std::vector<TEventHandler*>& chain, uint32_t id) {
  for (TEventHandler* handler : chain) {
    if (handler->DoCommand(id)) {
      return true;
    }
  }
  return false;
}

void RouteCommandEnable(const std::vector<TEventHandler*>& chain, TCommandEnabler& enabler) {
  for (TEventHandler* handler : chain) {
    if (handler->DoCommandEnable(enabler)) {
      return;
    }
  }
  enabler.Enable(false);
}
