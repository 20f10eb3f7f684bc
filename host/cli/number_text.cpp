/*
 * Turns integers and floating-point numbers into text in a caller's buffer, returning the length
 * and writing no terminating zero. The buffer must hold kNumberTextRoom bytes, since std::to_chars
 * is given that bound whatever the real size. Values that are not finite share one path, and
 * formatFixed falls back to formatShortest when its digits do not fit.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zuved::cli {
namespace {

// Non-finite values get the same spelling in every form.
size_t nonFinite(double value, char *out) {
  const char *text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  const size_t len = std::strlen(text);
  std::memcpy(out, text, len);
  return len;
}

}  // namespace

size_t formatInt32(int32_t value, char *out) noexcept {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

size_t formatFixed(double value, int decimals, char *out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  if (decimals < 0) decimals = 0;
  if (decimals > 300) decimals = 300;
  auto [end, ec] = std::to_chars(out, out + kNumberTextRoom, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return formatShortest(value, out);
  size_t len = static_cast<size_t>(end - out);
  // A small negative value can round to zero and keep its sign: -0.004 with 2 decimals gives
  // "-0.00", which becomes "0.00", while "-0.01" keeps its minus.
  if (out[0] == '-') {
    bool allZero = true;
    for (size_t i = 1; i < len && allZero; ++i) allZero = out[i] == '0' || out[i] == '.';
    if (allZero) {
      std::memmove(out, out + 1, len - 1);
      --len;
    }
  }
  return len;
}

size_t formatShortest(double value, char *out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

size_t formatShortest(float value, char *out) noexcept {
  if (!std::isfinite(value)) return nonFinite(value, out);
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextRoom, value).ptr - out);
}

}  // namespace zuved::cli
