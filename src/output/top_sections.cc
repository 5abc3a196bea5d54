#include <array>
#include <cstdint>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"

namespace orvanta {
namespace {

// Lines up to this long get dots enough to end at column 55 after the
// indent.
constexpr std::size_t kLeaderEnd = 41;
constexpr std::string_view kDots = "..............................";

// The blank lines after each table; the last leaves room for the closing
// lines.
constexpr int kBlankLinesAfter = 6;
constexpr int kBlankLinesAfterLast = 4;

// One ranking's table: where the rankings keep it, and its title.
struct RankingTable {
  Ranking Rankings::*Entries;
  std::string_view Title;
};

// The tables, in the order the bulletin shows them: one for each ranking.
constexpr std::array<RankingTable, kRankedFields.size()> kRankingTables{{
    {&Rankings::TopCallers, "              TOP 15 CALLERS                   IN CALLS"},
    {&Rankings::TopWriters, "              TOP 15 MESSAGE WRITERS        IN MESSAGES"},
    {&Rankings::TopUploadFiles, "              TOP 15 UPLOADERS                 IN FILES"},
    {&Rankings::TopUploadKilos, "              TOP 15 UPLOADERS                 IN KILOS"},
    {&Rankings::TopDownloadFiles, "              TOP 15 DOWNLOADERS               IN FILES"},
    {&Rankings::TopDownloadKilos, "              TOP 15 DOWNLOADERS               IN KILOS"},
}};

// Every ranking has its table, and only one.
static_assert(NamesEachOnce(kRankingTables, &RankingTable::Entries, kRankedFields, &RankedField::Entries));

void WriteSection(const Ranking& ranking, std::string_view title, int blank_lines_after, DisplayWriter& out) {
  out.EmitLine(TitleColor(), title);
  ColorCode color = out.PickColor();
  out.EmitLine(color, kRuleLine);
  for (int r = 1; r <= static_cast<int>(ranking.size()); ++r) {
    const Str255 line = FormatRankLine(r, ranking[r - 1]);
    color = out.PickColor();
    out.EmitLine(color, line);
  }
  for (int i = 0; i < blank_lines_after; ++i) out.EmitLine(color, "");
}

}  // namespace

Str255 FormatRankLine(int rank, const RankEntry& entry) {
  // Every ranking's value is already widened as its own field type says, so
  // a message count prints unsigned and the others with their sign. The
  // name is laid out as it shows, its control characters blanks.
  Str255 line = (rank < 10 ? Str255("0") : Str255()) + Decimal(rank).view() + ". " +
                BlankControls(entry.UserName).view() + "  " + Decimal(entry.Value).view();
  const std::size_t length = line.size();
  const std::size_t dots = length >= kLeaderEnd ? 0 : std::min(kLeaderEnd - length, kDots.size());
  // The leader goes after the first of the first two blanks side by side:
  // between name and value for a plain name.
  const std::size_t pair = line.Find("  ");
  if (dots != 0 && pair != Str255::npos) {
    line = line.Substr(0, pair + 1) + kDots.substr(0, dots) + line.Substr(pair + 1).view();
  }
  return Str255(kIndent) + line.view();
}

void WriteTopSections(const Rankings& rankings, DisplayWriter& out) {
  for (const RankingTable& table : kRankingTables) {
    const bool last = &table == &kRankingTables.back();
    WriteSection(rankings.*table.Entries, table.Title, last ? kBlankLinesAfterLast : kBlankLinesAfter, out);
  }
}

}  // namespace orvanta
