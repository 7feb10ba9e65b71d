#include "platform/ui/font.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cstring>

#include "library/core/qm_exception.h"
#include "platform/ui/font_faces.h"
#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

void PutInt32(uint8_t* out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

int32_t GetInt32(const uint8_t* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  }
  return static_cast<int32_t>(bits);
}

// Stored records may hold any height; text is drawn at most this many pixels high.
constexpr int64_t kLargestPixelSize = 2048;

// The pixel size of the font's em square: a negative height is the character height (the em), a positive one the
// cell height (ascent + descent), which is scaled from the face's own proportions.
int PixelSize(const QFont& face, int32_t height) {
  int64_t size = 0;
  if (height < 0) {
    size = -static_cast<int64_t>(height);
  } else if (height == 0) {
    size = QFontMetrics(QFont()).height() * 3 / 4;
  } else {
    QFont reference(face);
    reference.setPixelSize(100);
    const int64_t cell = std::max(1, QFontMetrics(reference).height());
    size = (static_cast<int64_t>(height) * 100 + cell / 2) / cell;
  }
  return static_cast<int>(std::clamp<int64_t>(size, 1, kLargestPixelSize));
}

QFont MakeQFont(const LOGFONTA& logFont) {
  QFont font(ui_runtime::ToQt(MapFontFace(LogFontFace(logFont))));
  font.setPixelSize(PixelSize(font, logFont.lfHeight));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(logFont.lfWeight == 0 ? FW_NORMAL : logFont.lfWeight, 1, 1000)));
  font.setItalic(logFont.lfItalic != 0);
  font.setUnderline(logFont.lfUnderline != 0);
  font.setStrikeOut(logFont.lfStrikeOut != 0);
  return font;
}

}  // namespace

std::array<uint8_t, kLogFontSize> LogFontToBytes(const LOGFONTA& font) {
  std::array<uint8_t, kLogFontSize> bytes{};
  uint8_t* out = bytes.data();
  for (int32_t value : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight}) {
    PutInt32(out, value);
    out += 4;
  }
  for (uint8_t value : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                        font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily}) {
    *out++ = value;
  }
  std::memcpy(out, font.lfFaceName.data(), LF_FACESIZE);
  return bytes;
}

LOGFONTA LogFontFromBytes(const uint8_t* bytes) {
  LOGFONTA font;
  font.lfHeight = GetInt32(bytes);
  font.lfWidth = GetInt32(bytes + 4);
  font.lfEscapement = GetInt32(bytes + 8);
  font.lfOrientation = GetInt32(bytes + 12);
  font.lfWeight = GetInt32(bytes + 16);
  font.lfItalic = bytes[20];
  font.lfUnderline = bytes[21];
  font.lfStrikeOut = bytes[22];
  font.lfCharSet = bytes[23];
  font.lfOutPrecision = bytes[24];
  font.lfClipPrecision = bytes[25];
  font.lfQuality = bytes[26];
  font.lfPitchAndFamily = bytes[27];
  std::memcpy(font.lfFaceName.data(), bytes + 28, LF_FACESIZE);
  return font;
}

std::string LogFontFace(const LOGFONTA& font) {
  const auto end = std::find(font.lfFaceName.begin(), font.lfFaceName.end(), '\0');
  return std::string(font.lfFaceName.begin(), end);
}

void SetLogFontFace(LOGFONTA& font, const std::string& face) {
  font.lfFaceName.fill('\0');
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), font.lfFaceName.begin());
}

struct TFont::Impl {
  LOGFONTA logFont;
  QFont font;
};

TFont::TFont(const LOGFONTA& logFont) : impl_(std::make_shared<const Impl>(Impl{logFont, MakeQFont(logFont)})) {}

TFont::TFont(int height, int width, int escapement, int orientation, int weight, uint8_t italic, uint8_t underline,
             uint8_t strikeOut, uint8_t charSet, uint8_t outputPrecision, uint8_t clipPrecision, uint8_t quality,
             uint8_t pitchAndFamily, const std::string& faceName)
    : TFont([&] {
        LOGFONTA logFont{height,    width,   escapement,      orientation,   weight,  italic,        underline,
                         strikeOut, charSet, outputPrecision, clipPrecision, quality, pitchAndFamily};
        SetLogFontFace(logFont, faceName);
        return logFont;
      }()) {}

TFont TFont::Stock(int stockId) {
  if (stockId != ANSI_VAR_FONT) {
    QmException::ThrowFormatted("There is no stock font %d.", "TFont", stockId);
  }
  return TFont(-MulDiv(kDialogFontPoints, ScreenLogicalDpi(true), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kDialogFontFace);
}

const LOGFONTA& TFont::GetObject() const {
  return impl_->logFont;
}

const QFont& TGdiQt::Font(const TFont& font) {
  return font.impl_->font;
}
