// The keyboard as the program's key filters see it: the state of keys while they are handled (GetKeyState) and
// the thread keyboard hook, which sees each key press and release before the window with the focus does and may
// swallow it.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

// Negative while the virtual key (VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, a letter ...) is down: during the
// handling of a key, of that key and of the Shift, Ctrl and Alt that came with it; at other times as the last
// keyboard or mouse event left them.
int16_t GetKeyState(int virtualKey);

struct THook;
using HHOOK = THook*;
// A hook procedure: code HC_ACTION, wParam the virtual key, lParam the repeat count in its low word and KF_ALTDOWN,
// KF_REPEAT and KF_UP in its high word. A non-zero answer swallows the key.
using HOOKPROC = TResult (*)(int code, WPARAM wParam, LPARAM lParam);

uint32_t GetCurrentThreadId();
// WH_KEYBOARD for the GUI thread (threadId 0 or its id); module is not used. The hook installed last is called
// first; it passes the key on with CallNextHookEx. Raises QmException for another kind of hook or thread.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void* module, uint32_t threadId);
bool UnhookWindowsHookEx(HHOOK hook);
// Called by a hook procedure: the answer of the hook after the one running, or 0 when it is the last. hook is not
// used (the running hook is known).
TResult CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
