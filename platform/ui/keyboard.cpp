#include "platform/ui/keyboard.h"

#include <algorithm>
#include <array>
#include <functional>
#include <thread>
#include <vector>

#include "library/core/qm_exception.h"
#include "platform/ui/qt/keyboard_filter.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/win_values.h"

namespace {

struct TKeyState {
  std::array<bool, 256> down{};
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool left = false;
  bool right = false;
};

TKeyState& KeyState() {
  static TKeyState state;
  return state;
}

struct THookEntry {
  uintptr_t id;
  HOOKPROC proc;
};

struct THooks {
  std::vector<THookEntry> chain;  // the hook installed last first
  uintptr_t next = 1;
  std::vector<size_t> running;  // the places in the chain of the hooks being called, innermost last
};

THooks& Hooks() {
  static THooks hooks;
  return hooks;
}

// Calls the hook at a place of the chain, noting it as the one running.
TResult CallHook(size_t place, int code, WPARAM wParam, LPARAM lParam) {
  THooks& hooks = Hooks();
  if (place >= hooks.chain.size()) {
    return 0;
  }
  const HOOKPROC proc = hooks.chain[place].proc;
  hooks.running.push_back(place);
  struct TPop {
    ~TPop() { Hooks().running.pop_back(); }
  } pop;
  return proc(code, wParam, lParam);
}

}  // namespace

namespace keyboard_state {

void SetKeyDown(uint32_t virtualKey, bool down) {
  if (virtualKey > 0 && virtualKey < KeyState().down.size()) {
    KeyState().down[virtualKey] = down;
  }
}

void SetModifiers(bool shift, bool control, bool alt) {
  KeyState().shift = shift;
  KeyState().control = control;
  KeyState().alt = alt;
}

void SetButtons(bool left, bool right) {
  KeyState().left = left;
  KeyState().right = right;
}

bool RunHooks(uint32_t virtualKey, LPARAM lParam) {
  return CallHook(0, HC_ACTION, virtualKey, lParam) != 0;
}

}  // namespace keyboard_state

int16_t GetKeyState(int virtualKey) {
  const TKeyState& state = KeyState();
  bool down = false;
  switch (virtualKey) {
    case VK_SHIFT:
      down = state.shift;
      break;
    case VK_CONTROL:
      down = state.control;
      break;
    case VK_MENU:
      down = state.alt;
      break;
    case VK_LBUTTON:
      down = state.left;
      break;
    case VK_RBUTTON:
      down = state.right;
      break;
    default:
      down = virtualKey > 0 && virtualKey < static_cast<int>(state.down.size()) &&
             state.down[static_cast<size_t>(virtualKey)];
      break;
  }
  return down ? static_cast<int16_t>(-32768) : static_cast<int16_t>(0);
}

uint32_t GetCurrentThreadId() {
  return static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void*, uint32_t threadId) {
  if (idHook != WH_KEYBOARD || proc == nullptr) {
    QmException::ThrowFormatted("Hooks of kind %d are not supported.", "SetWindowsHookEx", idHook);
  }
  if (!ui_runtime::IsGuiThread() || (threadId != 0 && threadId != GetCurrentThreadId())) {
    QmException::Throw("A keyboard hook is installed for the GUI thread, on it.", "SetWindowsHookEx");
  }
  THooks& hooks = Hooks();
  const uintptr_t id = hooks.next++;
  hooks.chain.insert(hooks.chain.begin(), {id, proc});
  return reinterpret_cast<HHOOK>(id);
}

bool UnhookWindowsHookEx(HHOOK hook) {
  std::vector<THookEntry>& chain = Hooks().chain;
  const auto at = std::find_if(chain.begin(), chain.end(),
                               [hook](const THookEntry& e) { return e.id == reinterpret_cast<uintptr_t>(hook); });
  if (at == chain.end()) {
    return false;
  }
  chain.erase(at);
  return true;
}

TResult CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  const std::vector<size_t>& running = Hooks().running;
  return running.empty() ? 0 : CallHook(running.back() + 1, code, wParam, lParam);
}
