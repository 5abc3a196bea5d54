#ifndef ORVANTA_PLATFORM_CP437_H_
#define ORVANTA_PLATFORM_CP437_H_

#include <string>
#include <string_view>

namespace orvanta {

/// The Unicode code point that the PC shows for a code page 437 byte,
/// control bytes as their screen glyphs (0x00 as a blank).
char32_t Cp437CodePoint(unsigned char byte);

/// Appends the UTF-8 form of a code point of the Basic Multilingual Plane,
/// which holds every glyph of code page 437, to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

/// Appends the UTF-8 form of one code page 437 byte to `out`.
void AppendCp437AsUtf8(unsigned char byte, std::string& out);

/// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_CP437_H_
