/*
 * Converts a footnote between one line with "~" breaks and tabbed lines each ended by CR LF, so
 * that "a~b" and "\ta\r\n\tb\r\n" stand for each other; the way back takes the lines apart, then
 * runs the first conversion on its result and accepts it only when that gives the same footnote.
 */
#include "engine/session/session_footnote.h"

namespace session_footnote {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLineStart = "\t";
constexpr char kDatabaseBreak = '~';

}  // namespace

std::string FromDatabaseText(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  std::string footnote(kLineStart);
  for (const char c : text) {
    if (c == kDatabaseBreak) {
      footnote.append(kLineEnd).append(kLineStart);
    } else {
      footnote.push_back(c);
    }
  }
  return footnote.append(kLineEnd);
}

std::optional<std::string> ToDatabaseText(std::string_view footnote) {
  if (footnote.empty()) {
    return std::string();
  }
  if (!footnote.starts_with(kLineStart) || !footnote.ends_with(kLineEnd)) {
    return std::nullopt;
  }
  std::string_view body = footnote.substr(kLineStart.size(), footnote.size() - kLineStart.size() - kLineEnd.size());
  std::string text;
  while (!body.empty()) {
    const size_t end = body.find(kLineEnd);
    const std::string_view line = body.substr(0, end);
    if (line.find_first_of("\r\n~") != std::string_view::npos) {
      return std::nullopt;
    }
    text.append(line);
    if (end == std::string_view::npos) {
      break;
    }
    body.remove_prefix(end + kLineEnd.size());
    if (!body.starts_with(kLineStart)) {
      return std::nullopt;
    }
    body.remove_prefix(kLineStart.size());
    text.push_back(kDatabaseBreak);
  }
  // A lone tab and line end leaves the text empty, which converts to an empty footnote, so the
  // comparison refuses it.
  return FromDatabaseText(text) == footnote ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace session_footnote
