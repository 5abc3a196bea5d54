// A whole bulletin pair from section values filled by hand, with a fixed seed
// and clock, compared byte for byte with the pair checked in under
// src/testing/testdata/, whose version is a placeholder (testing/golden_file.h). Set
// ORVANTA_UPDATE_GOLDEN=1 to write the pair anew after a change that is
// meant; then read it before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "output/sections.h"
#include "testing/bulletin_test_fixture.h"
#include "testing/golden_file.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// The extension is appended as it stands, dot included. An empty one still gives a path in the
// same folder, which the update message uses to name that folder.
fs::path GoldenPath(const char* extension) {
  return TestdataFile(std::string("golden") + extension);
}

// What the run hands the sections, filled by hand.
struct SectionValues {
  Str255 BbsName;
  RunStamp Stamp;
  CallTally Tally;
  UserTotals Totals;
  Rankings Ranked;
};

// All values are constants, so the pair depends only on them, the seed and the section code.
// Changing one here calls for a new golden pair.
SectionValues FillRun() {
  SectionValues values;
  values.BbsName = "Velmor BBS";
  values.Stamp = RunStamp{2026, 12, 22, 9, 5, 3};

  CallTally& tally = values.Tally;
  tally.SinceDate = "12-01-26";
  tally.CallCount = 250;
  tally.Speed2400Count = 31;
  tally.Speed9600Count = 64;
  tally.Speed14400Count = 120;
  tally.ErrorCorrectionCount = 151;
  tally.LocalCount = 37;
  tally.AnsiCount = 198;
  tally.BadPasswordCount = 9;
  tally.PasswordChangeCount = 4;
  tally.BulletinCount = 88;
  tally.PublicMessageCount = 113;
  tally.MailCount = 57;
  tally.ChatRequestCount = 12;
  tally.CommentCount = 6;
  tally.DownloadCount = 300;
  tally.UploadCount = 41;
  // A zero among the counts puts that case on the page as well.
  tally.DoorCount = 0;
  tally.QuestionnaireCount = 2;
  tally.NewUserCount = 3;
  // One count for each hour from 0 to 23. They add up to 250, the same as CallCount; keep the two
  // in step when changing either.
  tally.HourCount = {4, 2, 1, 0, 0, 0, 1, 3, 6, 9, 11, 12, 10, 8, 9, 12, 14, 18, 22, 27, 31, 25, 16, 9};

  // The same totals as in the worked example of the activity rates test, so that section's plain
  // lines can be checked against it.
  values.Totals = UserTotals{987, 234, 68, 432, 250};

  // Fifteen entries in falling order, placed as they stand: no ranking code runs here, so the
  // order has to be right in the list itself.
  const RankEntry callers[] = {{1210, "SYSOP"}, {392, "ROSA DIAZ"}, {381, "PIXEL PETE"},
                               {362, "DAVE STROUD"}, {348, "LUCY VANCE"}, {318, "RED BARON"},
                               {296, "BLUE FOX"}, {238, "KARL OTT"}, {157, "MAX POWERS"},
                               {133, "GRETA NILS"}, {104, "OLD SALT"}, {94, "TOM ARDEN"},
                               {89, "ANNA LEE"}, {86, "ZED"}, {42, "IVY CHEN"}};
  for (int i = 0; i < 15; ++i) values.Ranked.TopCallers[i] = callers[i];
  // 65535 is the largest message count that a user record can hold.
  values.Ranked.TopWriters[0] = {65535, "THE SCRIBE"};
  values.Ranked.TopWriters[1] = {1087, "SYSOP"};
  values.Ranked.TopWriters[2] = {259, "RED BARON"};
  values.Ranked.TopUploadFiles[0] = {58, "ROSA DIAZ"};
  values.Ranked.TopUploadFiles[1] = {51, "OLD  SALT"};  // a double blank takes the leader
  values.Ranked.TopUploadKilos[0] = {16728, "OLD SALT"};
  values.Ranked.TopUploadKilos[1] = {16168, "A SYSOP WITH A NAME TOO LONG TO LEAD"};
  values.Ranked.TopDownloadFiles[0] = {250, "JIM HOLLOWAY"};
  // The largest signed 32-bit value, for the widest positive number that a kilobyte count can
  // reach.
  values.Ranked.TopDownloadKilos[0] = {2147483647, "TOM ARDEN"};
  values.Ranked.TopDownloadKilos[1] = {75390, "MARTA KOVAC"};
  return values;
}

TEST(Bulletin, AWholePairMatchesTheOneCheckedIn) {
  BulletinFixture f;
  const SectionValues values = FillRun();
  // Comes to 3270342: the stamp's 09:05:03 as hundredths of a second since midnight, plus 42. It
  // must be set before the sections are written, as they pick their colours while writing.
  f.platform.SeedRandom(((9 * 60 + 5) * 60 + 3) * 100 + 42);
  // The order of the calls is part of the expected result, both for the text and for the sequence
  // of colour picks. One more pick in an early section can change the colours of the later ones.
  f.Write([&](DisplayPair& out) {
    WriteCallStatistics(values.Tally, values.BbsName, out);
    WriteHourChart(values.Tally, out);
    WriteActivityRates(values.Totals, out);
    WriteTopSections(values.Ranked, out);
    WriteClosingLines(values.Stamp, out);
  });
  const std::string plain = f.File(f.kPlain);
  const std::string colour = f.File(f.kColour);

  // Only the presence of the variable counts, so even a value of 0 rewrites the pair. The test
  // then ends as skipped, not passed, because nothing was compared.
  if (std::getenv("ORVANTA_UPDATE_GOLDEN") != nullptr) {
    WriteGolden(GoldenPath(".BBS"), plain);
    WriteGolden(GoldenPath(".CLR"), colour);
    GTEST_SKIP() << "golden pair written to " << GoldenPath("").parent_path();
  }
  const std::string golden_plain = ReadGolden(GoldenPath(".BBS"));
  const std::string golden_colour = ReadGolden(GoldenPath(".CLR"));
  // Stops here if there is no golden text, before the comparisons report every line as different.
  ASSERT_FALSE(golden_plain.empty()) << "missing " << GoldenPath(".BBS");
  // The comparison by lines shows which lines differ; the one of the whole text also covers the
  // line ends. The latter uses EXPECT_TRUE so that a failure does not print both files in full.
  EXPECT_EQ(BulletinFixture::Lines(plain), BulletinFixture::Lines(golden_plain));
  EXPECT_TRUE(plain == golden_plain) << "the .BBS file differs from " << GoldenPath(".BBS");
  EXPECT_EQ(BulletinFixture::Lines(colour), BulletinFixture::Lines(golden_colour));
  EXPECT_TRUE(colour == golden_colour) << "the .CLR file differs from " << GoldenPath(".CLR");
}

}  // namespace
}  // namespace orvanta::testing
