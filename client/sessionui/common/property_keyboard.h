// The keyboard across the nested dialogs of a tabbed property dialog: Tab and Shift+Tab ring through the tab strip,
// the current page's controls and the dialog's own controls; Ctrl+Page Down and Ctrl+Page Up switch pages (the
// thread keyboard hook PropdlgKbdProc); Alt mnemonics match tab captions and controls (ProcessMnemonic of the
// pages, with the helpers below).
#pragma once

#include <string>

#include "platform/ui/ui_types.h"

// The keyboard hook procedure: a non-zero answer swallows a Tab that moved the focus.
TResult PropdlgKbdProc(int code, WPARAM key, LPARAM flags);

// The character of the key pressed with Alt, upper-case ASCII; 0 when no character key is down.
char PropdlgPressedChar();
// Whether the text's mnemonic (the character after the first "&" that is not part of "&&") is ch, ignoring case.
bool PropdlgMatchMnemonic(const std::string& text, char ch);
// An edit control gets all its text selected.
void PropdlgSelectEditText(HWND control);
