// Fitting a value into its column: display widths of UTF-8 text, cut with an ellipsis.
#include "cell_text.h"

#include <cwchar>

namespace zuved::cli {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026, one column

// The next character of `text` from `pos`: its bytes and its width, or a
// single replacement byte '?' (width 1) for what cannot be shown.
struct Glyph {
  std::string_view bytes;
  int width;
};

Glyph nextGlyph(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = lead < 0x80                   ? 1
                  : lead >= 0xF0 && lead < 0xF5 ? 4
                  : lead >= 0xE0                ? 3
                  : lead >= 0xC2                ? 2
                                                : 0;
  char32_t cp = length == 1   ? lead
                : length == 2 ? lead & 0x1F
                : length == 3 ? lead & 0x0F
                              : lead & 0x07;
  bool valid = length != 0 && pos + length <= text.size();
  for (size_t i = 1; valid && i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) valid = false;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (!valid) {
    pos += 1;
    return {"?", 1};
  }
  const std::string_view bytes = text.substr(pos, length);
  pos += length;
  const int w = ::wcwidth(static_cast<wchar_t>(cp));
  if (w < 0) return {"?", 1};
  return {bytes, w};
}

}  // namespace

size_t displayWidth(std::string_view text) {
  size_t width = 0;
  for (size_t pos = 0; pos < text.size();) width += static_cast<size_t>(nextGlyph(text, pos).width);
  return width;
}

std::string fitCell(std::string_view text, size_t width) {
  std::string out;
  if (width == 0) return out;
  const bool cut = displayWidth(text) > width;
  const size_t room = cut ? width - 1 : width;  // columns before the "…"
  size_t used = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Glyph g = nextGlyph(text, pos);
    if (used + static_cast<size_t>(g.width) > room) break;
    out.append(g.bytes);
    used += static_cast<size_t>(g.width);
  }
  if (cut) {
    out.append(kEllipsis);
    ++used;
  }
  out.append(width - used, ' ');
  return out;
}

std::string padToWidth(std::string_view text, size_t width) {
  std::string out(text);
  const size_t shown = displayWidth(text);
  if (shown < width) out.append(width - shown, ' ');
  return out;
}

}  // namespace zuved::cli
