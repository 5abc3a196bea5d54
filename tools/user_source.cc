/*
 * Turns the readable user list into UserRecord values and such values into fixed-size binary
 * records. ParseUserSource cuts the text into lines and fields, has ParseNumber check each count,
 * and narrows the counts to the width of their fields. EncodeUserRecord works separately on one
 * finished record, so users built in code can be encoded without any text.
 */
#include "tools/user_source.h"

#include <charconv>
#include <cstdint>

namespace orvanta {
namespace {

constexpr std::size_t kRecordSize = 315;

// Writes the lowest byte first, so 0x1234 in two bytes becomes 34 12. The value has 32 bits, so
// bytes must not exceed 4, and the caller must keep the range inside the record.
void PutLittleEndian(std::string& record, std::size_t offset, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) record[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The sign comes off before the 0x prefix, so "-0x10" gives -16. On failure *value is left as it
// was.
bool ParseNumber(std::string_view text, std::int64_t* value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The whole field has to be used up, which rejects "12k", a lone "-" and a second sign; a
  // magnitude beyond 64 bits fails through ec.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  *value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

}  // namespace

std::string EncodeUserRecord(const UserRecord& user) {
  std::string record(kRecordSize, '\0');
  // The name has to go in before the counts, because a long one reaches their offsets and the
  // counts must win.
  record[0] = static_cast<char>(user.UserName.size());
  for (std::size_t i = 0; i < user.UserName.size(); ++i) record[1 + i] = user.UserName[i];
  PutLittleEndian(record, 116, static_cast<std::uint32_t>(user.UploadFiles), 4);
  PutLittleEndian(record, 120, static_cast<std::uint32_t>(user.DownloadFiles), 4);
  PutLittleEndian(record, 124, static_cast<std::uint32_t>(user.UploadKilos), 4);
  PutLittleEndian(record, 128, static_cast<std::uint32_t>(user.DownloadKilos), 4);
  PutLittleEndian(record, 132, static_cast<std::uint16_t>(user.Calls), 2);
  PutLittleEndian(record, 310, user.Messages, 2);
  return record;
}

// Users are appended to *users, and those read before a bad line stay there when it returns false.
bool ParseUserSource(std::string_view text, std::vector<UserRecord>* users, std::string* error) {
  int line_number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and "#" lines are skipped, so the number in an error matches the line
    // in the file.
    ++line_number;
    if (line.empty() || line.front() == '#') continue;

    std::vector<std::string_view> fields;
    for (;;) {
      const auto bar = line.find('|');
      // The part after the last bar is a field too, so a trailing "|" adds an empty eighth field
      // and the line is refused.
      fields.push_back(Trim(line.substr(0, bar)));
      if (bar == std::string_view::npos) break;
      line = line.substr(bar + 1);
    }
    std::int64_t n[6];
    bool ok = fields.size() == 7;
    for (int i = 0; ok && i < 6; ++i) ok = ParseNumber(fields[static_cast<std::size_t>(i) + 1], &n[i]);
    if (!ok) {
      *error = "line " + std::to_string(line_number) + ": want a name and six numbers separated by |";
      return false;
    }
    UserRecord user;
    user.UserName = Str255(fields[0]);
    // Going through the unsigned type keeps the low 16 bits: both 65535 and -1 are stored as -1.
    user.Calls = static_cast<std::int16_t>(static_cast<std::uint16_t>(n[0]));
    user.Messages = static_cast<std::uint16_t>(n[1]);
    user.UploadFiles = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[2]));
    user.DownloadFiles = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[3]));
    user.UploadKilos = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[4]));
    user.DownloadKilos = static_cast<std::int32_t>(static_cast<std::uint32_t>(n[5]));
    users->push_back(user);
  }
  return true;
}

}  // namespace orvanta
