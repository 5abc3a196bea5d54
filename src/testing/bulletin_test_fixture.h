#ifndef ORVANTA_TESTING_BULLETIN_TEST_FIXTURE_H_
#define ORVANTA_TESTING_BULLETIN_TEST_FIXTURE_H_

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/run_end.h"
#include "output/display_pair.h"
#include "testing/fake_platform.h"

namespace orvanta::testing {

/// A display pair on a fake platform with `DisplayBase` DISPLAY\BULLET1 in
/// an existing folder, the console where the display phase starts, and a
/// seeded random source, for writing bulletins without the rest of the run.
class BulletinFixture {
 public:
  static constexpr const char* kPlain = "DISPLAY/BULLET1.BBS";
  static constexpr const char* kColour = "DISPLAY/BULLET1.CLR";
  static constexpr const char* kPlainTemporary = "DISPLAY/BULLET1.BB$";
  static constexpr const char* kColourTemporary = "DISPLAY/BULLET1.CL$";
  static constexpr const char* kBackup = "DISPLAY/BULLET1.BK$";
  static constexpr const char* kLock = "DISPLAY/BULLET1.LK$";

  BulletinFixture() {
    platform.fs.AddDirectory("DISPLAY");
    platform.SeedRandom(1994);
    console.Use(ConsoleColors::kStep);
    console.GotoXY(1, 11);
  }

  /// Runs `steps` on the pair, then discards what is left as the driver
  /// does; the exit status if the steps ended the run.
  template <typename Steps>
  std::optional<int> Run(Steps steps) {
    std::optional<int> status;
    try {
      steps(display);
    } catch (const RunEnd& end) {
      status = end.Status;
    }
    display.Discard();
    return status;
  }

  /// Opens the pair, runs `section` on it, closes the pair.
  template <typename Section>
  void Write(Section section) {
    const auto status = Run([&](DisplayPair& out) {
      out.Open(display_base);
      section(out);
      out.Close();
    });
    if (status) throw std::runtime_error("the bulletin ended the run with " + std::to_string(*status));
  }

  bool Has(const std::string& path) const { return platform.fs.files.count(path) != 0; }
  std::string File(const std::string& path) const {
    const auto it = platform.fs.files.find(path);
    return it == platform.fs.files.end() ? std::string() : it->second;
  }
  std::vector<std::string> PlainLines() const { return Lines(File(kPlain)); }
  std::vector<std::string> ColourLines() const { return Lines(File(kColour)); }

  /// A row of the console, trailing blanks dropped.
  std::string Row(int row) const {
    std::string text = console.screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  /// The lines of a display file, split at CR LF; a file that does not end
  /// in CR LF gets "<no line end>" as its last line.
  static std::vector<std::string> Lines(const std::string& contents) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < contents.size()) {
      const std::size_t end = contents.find("\r\n", from);
      if (end == std::string::npos) {
        lines.push_back("<no line end>");
        break;
      }
      lines.push_back(contents.substr(from, end - from));
      from = end + 2;
    }
    return lines;
  }

  FakePlatform platform;
  Console console{platform};
  DisplayPair display{platform, console};
  Str255 display_base = "DISPLAY\\BULLET1";
};

/// A piece of a .CLR line: the colour sequences in front of it and its text.
struct ColourPiece {
  std::string Code;
  std::string Text;
  friend bool operator==(const ColourPiece&, const ColourPiece&) = default;
};

/// Splits a .CLR line at its escape sequences (ESC, "[", parameters, one
/// final letter); sequences side by side make one piece's code.
inline std::vector<ColourPiece> SplitColourLine(const std::string& line) {
  std::vector<ColourPiece> pieces;
  std::size_t i = 0;
  while (i < line.size()) {
    ColourPiece piece;
    while (i + 1 < line.size() && line[i] == '\x1B' && line[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      piece.Code += line.substr(i, end + 1 - i);
      i = end + 1;
    }
    const std::size_t next = line.find('\x1B', i);
    const std::size_t stop = next == std::string::npos ? line.size() : next;
    piece.Text = line.substr(i, stop - i);
    i = stop;
    pieces.push_back(piece);
  }
  if (pieces.empty()) pieces.push_back({});
  return pieces;
}

/// `text` without its escape sequences: ESC "[", parameter bytes
/// ("0"-"?"), then one final byte ("@"-"~"), as "\x1B[1;33m" or "\x1B[1J".
/// An ESC "[" that no final byte ends stays as it is.
inline std::string WithoutEscapes(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\x1B[") == 0) {
      std::size_t end = i + 2;
      while (end < text.size() && text[end] >= '0' && text[end] <= '?') ++end;
      if (end < text.size() && text[end] >= '@' && text[end] <= '~') {
        i = end;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

/// Whether `code` is one of the eleven sequences that PickColor gives.
inline bool IsPickedColour(const std::string& code) {
  if (code.size() != 7 || code.compare(0, 2, "\x1B[") != 0 || code[3] != ';' || code[4] != '3' ||
      code[6] != 'm') {
    return false;
  }
  const char intensity = code[2];
  const char colour = code[5];
  if (intensity != '0' && intensity != '1') return false;
  if (colour < '1' || colour > '6') return false;
  return !(intensity == '0' && colour == '4');
}

inline constexpr const char* kBrightYellow = "\x1B[1;33m";

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_BULLETIN_TEST_FIXTURE_H_
