#ifndef ORVANTA_PLATFORM_SHORT_STRING_H_
#define ORVANTA_PLATFORM_SHORT_STRING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

/// A string of at most 255 bytes (code page 437 text), the only string the
/// run keeps. Whatever would make it longer is cut off, as the bulletin and
/// the console rely on.
class Str255 {
 public:
  static constexpr std::size_t kCapacity = 255;

  constexpr Str255() = default;
  Str255(std::string_view text) { Append(text); }  // NOLINT: cuts, never fails
  Str255(const char* text) : Str255(std::string_view(text)) {}  // NOLINT

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_.data(); }
  char operator[](std::size_t i) const { return chars_[i]; }
  std::string_view view() const { return {chars_.data(), length_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }

  /// Empties the string in place, as cheap as it can be, for reading line
  /// after line into one string.
  void Clear() { length_ = 0; }

  /// Appends what fits; the rest is cut.
  Str255& Append(std::string_view text);
  Str255& Append(char c) { return Append(std::string_view(&c, 1)); }
  Str255& operator+=(std::string_view text) { return Append(text); }
  Str255& operator+=(char c) { return Append(c); }

  /// Inserts `c` before position `pos` (0-based, at most size()); a full
  /// string loses its last byte.
  void Insert(std::size_t pos, char c);

  /// The first `n` bytes at most, from `pos` on (0-based).
  Str255 Substr(std::size_t pos, std::size_t n = kCapacity) const;

  /// 0-based position of the first `needle`, or npos.
  std::size_t Find(std::string_view needle) const { return view().find(needle); }
  bool Contains(std::string_view needle) const { return Find(needle) != npos; }

  static constexpr std::size_t npos = std::string_view::npos;

  friend bool operator==(const Str255& a, std::string_view b) { return a.view() == b; }
  // Exact matches for the other two kinds that meet a Str255, so that no
  // comparison needs a conversion and C++20's reversed candidates are
  // never as good as these.
  friend bool operator==(const Str255& a, const Str255& b) { return a.view() == b.view(); }
  friend bool operator==(const Str255& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  std::array<char, kCapacity> chars_{};
  std::uint8_t length_ = 0;
};

inline Str255 operator+(Str255 a, std::string_view b) { return a.Append(b); }
inline Str255 operator+(Str255 a, char b) { return a.Append(b); }

/// Plain decimal: leading minus when negative, no grouping, no padding.
Str255 Decimal(std::int64_t value);

/// `value` in decimal with zeros in front up to `width` digits.
Str255 ZeroPadded(std::int64_t value, std::size_t width);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_SHORT_STRING_H_
