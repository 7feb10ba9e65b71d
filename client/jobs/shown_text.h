// A job's step or status text as the job window and run-session's terminal show it: a computation server's reply may
// carry a carriage return or an escape sequence, which would move the cursor or change the terminal, so every
// control character but the line break is written out as text ("\r", "\t", "\x1b", and a C1 control as "\u009b"),
// and so is each byte that is no part of UTF-8 ("\xff"). A line break, "\n" or the calculations' "\r\n", becomes
// "\n"; printable text, UTF-8 included, stays as it is.
#pragma once

#include <string>
#include <string_view>

std::string ShownText(std::string_view text);
