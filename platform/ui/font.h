// Fonts: LOGFONTA, the 60-byte logical-font record that matrix files store and the font dialog fills, and TFont,
// a font made from one. Faces map through MapFontFace to the DejaVu families, so text measures the same on every
// machine; the record itself is kept exactly as given, every byte of the face name included.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct TGdiQt;

constexpr int LF_FACESIZE = 32;

// Field for field the system's logical-font record; its stored form is 60 little-endian bytes in field order.
struct LOGFONTA {
  int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height (ascent + descent); 0: default
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;  // 400 normal, 700 bold; 0 normal
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  std::array<char, LF_FACESIZE> lfFaceName{};
  bool operator==(const LOGFONTA&) const = default;
};

constexpr size_t kLogFontSize = 60;
// The stored form and back.
std::array<uint8_t, kLogFontSize> LogFontToBytes(const LOGFONTA& font);
LOGFONTA LogFontFromBytes(const uint8_t* bytes);
// The face name up to its terminator; SetLogFontFace copies at most 31 characters and clears the rest.
std::string LogFontFace(const LOGFONTA& font);
void SetLogFontFace(LOGFONTA& font, const std::string& face);

constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr uint8_t OUT_TT_ONLY_PRECIS = 7;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;

// Stock font: the dialogs' font, MS Sans Serif 8 pt, as a LOGFONTA with the height -MulDiv(8, LOGPIXELSY, 72).
constexpr int ANSI_VAR_FONT = 12;

// What GetTextMetrics reports of the selected font, in pixels.
struct TEXTMETRIC {
  int tmHeight = 0;  // ascent + descent: the height of a line of text
  int tmAscent = 0;
  int tmDescent = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 0;
};

// An immutable font; copies share it. Width, escapement, orientation, character set, precisions and quality are
// kept in the record but do not change how text looks.
class TFont {
 public:
  explicit TFont(const LOGFONTA& logFont);
  // The system's CreateFont order of arguments.
  TFont(int height, int width, int escapement, int orientation, int weight, uint8_t italic, uint8_t underline,
        uint8_t strikeOut, uint8_t charSet, uint8_t outputPrecision, uint8_t clipPrecision, uint8_t quality,
        uint8_t pitchAndFamily, const std::string& faceName);
  // ANSI_VAR_FONT; raises QmException for another id.
  static TFont Stock(int stockId);

  // The record the font was made from, unchanged.
  const LOGFONTA& GetObject() const;
  void GetObject(LOGFONTA& logFont) const { logFont = GetObject(); }
  std::string GetFaceName() const { return LogFontFace(GetObject()); }
  int GetHeight() const { return GetObject().lfHeight; }

 private:
  friend struct TGdiQt;
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};
