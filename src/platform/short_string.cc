/*
 * Builds and edits byte strings in a fixed array, cutting at 255 so that the length fits one byte.
 * Text from the constructors, += and the number formatters goes through Append.
 */
#include "platform/short_string.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orvanta {

Str255& Str255::Append(std::string_view text) {
  const std::size_t room = kCapacity - length_;
  const std::size_t n = std::min(room, text.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (n != 0) std::memcpy(chars_.data() + length_, text.data(), n);
  length_ = static_cast<std::uint8_t>(length_ + n);
  return *this;
}

void Str255::Insert(std::size_t pos, char c) {
  if (pos > length_) pos = length_;
  if (pos == kCapacity) return;  // would land behind the cut
  // A full string keeps 254 bytes here, so the shift stays inside the array and the last byte
  // drops out.
  const std::size_t kept = std::min<std::size_t>(length_, kCapacity - 1);
  std::memmove(chars_.data() + pos + 1, chars_.data() + pos, kept - pos);
  chars_[pos] = c;
  length_ = static_cast<std::uint8_t>(kept + 1);
}

Str255 Str255::Substr(std::size_t pos, std::size_t n) const {
  // Also keeps string_view::substr from throwing on a start past the end.
  if (pos >= length_) return {};
  return Str255(view().substr(pos, n));
}

Str255 Decimal(std::int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // 24 bytes always hold an int64
  return Str255(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

Str255 ZeroPadded(std::int64_t value, std::size_t width) {
  Str255 digits = Decimal(value);
  Str255 out;
  for (std::size_t i = digits.size(); i < width; ++i) out += '0';
  return out + digits.view();
}

}  // namespace orvanta
