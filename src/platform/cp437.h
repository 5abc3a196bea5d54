#ifndef ORVANTA_PLATFORM_CP437_H_
#define ORVANTA_PLATFORM_CP437_H_

#include <string>
#include <string_view>

namespace orvanta {

/// The Unicode code point that the PC shows for a code page 437 byte,
/// control bytes as their screen glyphs (0x00 as a blank).
char32_t Cp437CodePoint(unsigned char byte);

/// The UTF-16 unit that a file name holds for a code page 437 byte. Below
/// 0x80 the byte itself: a control byte stays a control, not its screen
/// glyph, so that the file system refuses it as DOS did, and 0x7F names
/// the file that a DOS name with it has on a FAT disk under Windows.
char16_t Cp437NameUnit(unsigned char byte);

/// Appends the UTF-8 form of a code point of the Basic Multilingual Plane,
/// which holds every glyph of code page 437, to `out`.
void AppendUtf8(char32_t code_point, std::string& out);

/// Appends the UTF-8 form of one code page 437 byte to `out`.
void AppendCp437AsUtf8(unsigned char byte, std::string& out);

/// Code page 437 text as UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_CP437_H_
