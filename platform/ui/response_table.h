// Response tables: each class that answers commands, messages or control notifications lists them in a static
// table, own entries first, then its bases' tables. A command travels along a chain of handlers and the first
// entry wins; command enablers travel the same chain to decide whether a menu item or tool-bar button is enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/ui_types.h"

class TEventHandler;

// The record a control's notification carries (the system's NMHDR); list, tree and up-down controls send records
// of their own that extend it (TLwNotify, TTwNotify, TNmUpDown ...).
struct TNotify {
  virtual ~TNotify() = default;
  HWND hwndFrom = nullptr;
  uint32_t idFrom = 0;
  uint32_t code = 0;
};

// Asked along the command chain before a menu opens and while the program idles: an enabler entry decides with
// Enable, SetCheck and SetText. No entry and no command handler disables the command; a command handler without
// an enabler, or an enabler that does nothing, leaves it enabled.
class TCommandEnabler {
 public:
  explicit TCommandEnabler(uint32_t id) : id_(id) {}
  virtual ~TCommandEnabler() = default;

  uint32_t GetId() const { return id_; }
  void Enable(bool enable = true) { enabled_ = enable; }
  void SetCheck(int state) { check_ = state; }
  void SetText(const std::string& text) { text_ = text; }

  bool IsEnabled() const { return enabled_; }
  const std::optional<int>& GetCheck() const { return check_; }
  const std::optional<std::string>& GetText() const { return text_; }

 private:
  uint32_t id_;
  bool enabled_ = true;
  std::optional<int> check_;
  std::optional<std::string> text_;
};

// One entry of a table. Made by Command, CommandEnabler, CommandRange, Message and Notify below.
struct TResponseEntry {
  enum class TKind { kCommand, kEnabler, kMessage, kNotify };
  TKind kind;
  uint32_t first;  // command id, message number or control id
  uint32_t last;   // last command id of a range, or the notification code
  std::function<void(TEventHandler&, uint32_t)> command;
  std::function<void(TEventHandler&, TCommandEnabler&)> enabler;
  std::function<TResult(TEventHandler&, WPARAM, LPARAM)> message;
  std::function<TResult(TEventHandler&, TNotify*)> notify;  // a notification entry that takes the record
};

class TResponseTable {
 public:
  explicit TResponseTable(std::vector<TResponseEntry> entries = {}) : entries_(std::move(entries)) {}
  TResponseTable(const TResponseTable& base, std::vector<TResponseEntry> entries)
      : bases_{&base}, entries_(std::move(entries)) {}
  // A class with several bases (an application with a recent-files mix-in) searches them in this order.
  TResponseTable(std::initializer_list<const TResponseTable*> bases, std::vector<TResponseEntry> entries)
      : bases_(bases), entries_(std::move(entries)) {}
  TResponseTable(const TResponseTable&) = delete;
  TResponseTable& operator=(const TResponseTable&) = delete;

  // The first matching entry: own entries in order, then each base table depth first; null when none.
  const TResponseEntry* FindCommand(uint32_t id) const;
  const TResponseEntry* FindEnabler(uint32_t id) const;
  const TResponseEntry* FindMessage(uint32_t message) const;
  const TResponseEntry* FindNotify(uint32_t id, uint32_t code) const;

 private:
  const TResponseEntry* Find(const std::function<bool(const TResponseEntry&)>& matches) const;

  std::vector<const TResponseTable*> bases_;
  std::vector<TResponseEntry> entries_;
};

// Written as TResponseTableFor<TClass> at the place where a class defines its table.
template <class T>
using TResponseTableFor = TResponseTable;

// What can receive commands, messages and notifications: windows and the application object.
class TEventHandler {
 public:
  virtual ~TEventHandler() = default;

  static const TResponseTable& Table();
  virtual const TResponseTable& GetResponseTable() const { return Table(); }

  // Each runs this handler's own entry and answers false when its table has none. A handler that offers commands
  // to another object first (a tabbed dialog to its current page) overrides the two command lookups.
  virtual bool DoCommand(uint32_t id);
  // An enabler entry runs; a command entry alone enables.
  virtual bool DoCommandEnable(TCommandEnabler& enabler);
  bool DoMessage(uint32_t message, WPARAM wParam, LPARAM lParam, TResult& result);
  bool DoNotify(uint32_t id, uint32_t code, TNotify* data, TResult& result);
};

// The first handler of the chain with an entry answers; false when none had one.
bool RouteCommand(const std::vector<TEventHandler*>& chain, uint32_t id);
// Runs the first enabler or command entry of the chain; disables the command when no handler has one.
void RouteCommandEnable(const std::vector<TEventHandler*>& chain, TCommandEnabler& enabler);

namespace response_detail {
template <class T>
T& As(TEventHandler& handler) {
  return dynamic_cast<T&>(handler);
}
// The record as the entry's type; raises QmException when the notification carries another (or none).
TNotify& CheckRecord(TNotify* data, bool matches, uint32_t code);
template <class D>
D& Record(TNotify* data, uint32_t code) {
  return static_cast<D&>(CheckRecord(data, dynamic_cast<D*>(data) != nullptr, code));
}
}  // namespace response_detail

template <class T>
TResponseEntry Command(uint32_t id, void (T::*handler)()) {
  return {TResponseEntry::TKind::kCommand,
          id,
          id,
          [handler](TEventHandler& h, uint32_t) { (response_detail::As<T>(h).*handler)(); },
          nullptr,
          nullptr,
          nullptr};
}

template <class T>
TResponseEntry Command(uint32_t id, void (T::*handler)(), void (T::*enabler)(TCommandEnabler&)) {
  TResponseEntry entry = Command(id, handler);
  entry.enabler = [enabler](TEventHandler& h, TCommandEnabler& ce) { (response_detail::As<T>(h).*enabler)(ce); };
  return entry;
}

template <class T>
TResponseEntry CommandEnabler(uint32_t id, void (T::*enabler)(TCommandEnabler&)) {
  return {TResponseEntry::TKind::kEnabler,
          id,
          id,
          nullptr,
          [enabler](TEventHandler& h, TCommandEnabler& ce) { (response_detail::As<T>(h).*enabler)(ce); },
          nullptr,
          nullptr};
}

// Commands first to last (inclusive); the handler receives the command id.
template <class T>
TResponseEntry CommandRange(uint32_t first, uint32_t last, void (T::*handler)(uint32_t)) {
  return {TResponseEntry::TKind::kCommand,
          first,
          last,
          [handler](TEventHandler& h, uint32_t id) { (response_detail::As<T>(h).*handler)(id); },
          nullptr,
          nullptr,
          nullptr};
}

template <class T>
TResponseEntry Message(uint32_t message, TResult (T::*handler)(WPARAM, LPARAM)) {
  return {TResponseEntry::TKind::kMessage,
          message,
          message,
          nullptr,
          nullptr,
          [handler](TEventHandler& h, WPARAM w, LPARAM l) { return (response_detail::As<T>(h).*handler)(w, l); },
          nullptr};
}

// A control's notification, e.g. Notify(101, EN_CHANGE, &TPage::EnChange).
template <class T>
TResponseEntry Notify(int controlId, uint32_t code, void (T::*handler)()) {
  return {TResponseEntry::TKind::kNotify,
          static_cast<uint32_t>(controlId),
          code,
          [handler](TEventHandler& h, uint32_t) { (response_detail::As<T>(h).*handler)(); },
          nullptr,
          nullptr,
          nullptr};
}

// A notification with its record, e.g. Notify(102, LVN_ITEMCHANGED, &TDlg::LvnItemChanged) with a handler
// void LvnItemChanged(TLwNotify&), or Notify(118, UDN_DELTAPOS, &TPage::EvDeltaPos) with bool EvDeltaPos(TNmUpDown&)
// (true answers 1).
template <class T, class R, class D>
TResponseEntry Notify(int controlId, uint32_t code, R (T::*handler)(D&)) {
  static_assert(std::is_base_of_v<TNotify, D>, "a notification record derives from TNotify");
  TResponseEntry entry{
      TResponseEntry::TKind::kNotify, static_cast<uint32_t>(controlId), code, nullptr, nullptr, nullptr, nullptr};
  entry.notify = [handler, code](TEventHandler& h, TNotify* data) -> TResult {
    D& record = response_detail::Record<D>(data, code);
    if constexpr (std::is_void_v<R>) {
      (response_detail::As<T>(h).*handler)(record);
      return 0;
    } else {
      return static_cast<TResult>((response_detail::As<T>(h).*handler)(record));
    }
  };
  return entry;
}
