#ifndef ORVANTA_TESTING_PLAIN_USER_SCAN_H_
#define ORVANTA_TESTING_PLAIN_USER_SCAN_H_

// The user file's rules read straight from its record layout, with wide
// sums wrapped once at the end and each ranking a stable sort of every
// value offered: what the fuzzers hold the real scan and the bulletin
// against. It shares with the scan and the rankings only the list of the
// six rankings (kRankedFields): which field each one ranks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/rankings.h"
#include "input/user_file.h"

namespace orvanta::testing {

/// What a scan of a user file must end with.
struct PlainUsers {
  UserTotals Totals;
  Rankings Ranked;
  /// The scan met a partial record that it had to read: the run fails
  /// with 100 there, holding what came before.
  bool PartialRecord = false;
};

/// The little-endian number of `width` bytes at `offset` of `record`.
inline std::uint32_t PlainField(std::string_view record, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(record[offset + i])} << (8 * i);
  }
  return value;
}

/// `users` read record by record, leaving out each record whose "#" and
/// number stand anywhere in `skip_list`.
inline PlainUsers PlainUserScan(std::string_view users, std::string_view skip_list) {
  struct Offer {
    std::int64_t Value;
    std::string Name;
  };
  // Every offer so far to each ranking, in kRankedFields' order.
  std::vector<Offer> offers[kRankedFields.size()];
  std::int64_t sums[4] = {};  // calls, messages, upload files, download files
  std::int64_t count = 0;
  PlainUsers result;
  for (std::size_t n = 0; n * 315 < users.size(); ++n) {
    if (skip_list.find("#" + std::to_string(n)) != std::string_view::npos) continue;
    if ((n + 1) * 315 > users.size()) {
      result.PartialRecord = true;
      break;
    }
    const std::string_view record = users.substr(n * 315, 315);
    const std::string name(record.substr(1, static_cast<unsigned char>(record[0])));
    const std::int64_t calls = static_cast<std::int16_t>(PlainField(record, 132, 2));
    const std::int64_t messages = PlainField(record, 310, 2);
    const std::int64_t upload_files = static_cast<std::int32_t>(PlainField(record, 116, 4));
    const std::int64_t download_files = static_cast<std::int32_t>(PlainField(record, 120, 4));
    const std::int64_t upload_kilos = static_cast<std::int32_t>(PlainField(record, 124, 4));
    const std::int64_t download_kilos = static_cast<std::int32_t>(PlainField(record, 128, 4));
    sums[0] += calls;
    sums[1] += messages;
    sums[2] += upload_files;
    sums[3] += download_files;
    ++count;
    // The record as the layout gives it; each ranking takes its field.
    UserRecord user;
    user.Calls = static_cast<std::int16_t>(calls);
    user.Messages = static_cast<std::uint16_t>(messages);
    user.UploadFiles = static_cast<std::int32_t>(upload_files);
    user.DownloadFiles = static_cast<std::int32_t>(download_files);
    user.UploadKilos = static_cast<std::int32_t>(upload_kilos);
    user.DownloadKilos = static_cast<std::int32_t>(download_kilos);
    for (std::size_t m = 0; m < kRankedFields.size(); ++m) offers[m].push_back({kRankedFields[m].ValueOf(user), name});
  }
  auto wrap = [](std::int64_t sum) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum)); };
  result.Totals = {wrap(sums[0]), wrap(sums[1]), wrap(sums[2]), wrap(sums[3]), wrap(count)};

  // Highest first; among equals the earlier record, which a stable sort
  // keeps in front. Only values above 0 stand; the rest of the places stay
  // empty.
  for (std::size_t m = 0; m < kRankedFields.size(); ++m) {
    std::vector<Offer>& list = offers[m];
    std::stable_sort(list.begin(), list.end(), [](const Offer& a, const Offer& b) { return a.Value > b.Value; });
    for (std::size_t i = 0; i < 15 && i < list.size() && list[i].Value > 0; ++i) {
      (result.Ranked.*kRankedFields[m].Entries)[i] = RankEntry{static_cast<std::int32_t>(list[i].Value), Str255(list[i].Name)};
    }
  }
  return result;
}

/// Every total and every ranking entry, for comparing two scans and
/// showing where they part.
inline std::string UsersText(const UserTotals& totals, const Rankings& rankings) {
  std::string text = "totals " + std::to_string(totals.TotalCalls) + " " + std::to_string(totals.TotalMessages) +
                     " " + std::to_string(totals.TotalUploadFiles) + " " +
                     std::to_string(totals.TotalDownloadFiles) + " " + std::to_string(totals.UserCount);
  for (const RankedField& field : kRankedFields) {
    text += "\nranking";
    for (const RankEntry& entry : rankings.*field.Entries) text += " " + std::to_string(entry.Value) + ":\"" + entry.UserName.str() + "\"";
  }
  return text;
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_PLAIN_USER_SCAN_H_
