#include "output/display_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/dos_error.h"
#include "testing/bulletin_test_fixture.h"
#include "testing/file_test_support.h"

namespace orvanta::testing {
namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(DisplayPair, WritesTheBytesOfEachCall) {
  struct Case {
    const char* name;
    std::function<void(DisplayPair&)> calls;
    const char* plain;
    const char* colour;
  };
  const Case cases[] = {
      {"a line",
       [](DisplayPair& s) {
         const ColorCode color{"\x1B[1;33m"};
         s.EmitLine(color, "AB");
       },
       "41 42 0D 0A", "1B 5B 31 3B 33 33 6D 41 42 0D 0A"},
      {"an empty line",
       [](DisplayPair& s) {
         const ColorCode color{"\x1B[1;33m"};
         s.EmitLine(color, "");
       },
       "0D 0A", "1B 5B 31 3B 33 33 6D 0D 0A"},
      {"a part, then the rest of its line",
       [](DisplayPair& s) {
         ColorCode color{"\x1B[0;32m"};
         s.EmitPart(color, "AB");
         color = ColorCode{"\x1B[1;31m"};
         s.EmitLine(color, "CD");
       },
       "41 42 43 44 0D 0A", "1B 5B 30 3B 33 32 6D 41 42 1B 5B 31 3B 33 31 6D 43 44 0D 0A"},
      {"nothing at all", [](DisplayPair&) {}, "", ""},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    f.Write(c.calls);
    EXPECT_EQ(Hex(f.File(f.kPlain)), c.plain) << c.name;
    EXPECT_EQ(Hex(f.File(f.kColour)), c.colour) << c.name;
  }
}

TEST(DisplayPair, ALineOfTheFullLengthIsWrittenWhole) {
  // Longer than the output buffer, so it goes out in several writes.
  const std::string line(255, 'X');
  BulletinFixture f;
  f.Write([&](DisplayPair& s) {
    const ColorCode color{"\x1B[0;35m"};
    for (int i = 0; i < 3; ++i) s.EmitLine(color, line);
  });
  EXPECT_EQ(f.File(f.kPlain), line + "\r\n" + line + "\r\n" + line + "\r\n");
  EXPECT_EQ(f.File(f.kColour), "\x1B[0;35m" + line + "\r\n\x1B[0;35m" + line + "\r\n\x1B[0;35m" + line + "\r\n");
}

TEST(PickColor, GivesElevenColoursNeverTheSameTwiceAndNeverDarkBlue) {
  BulletinFixture f;
  std::set<std::string> seen;
  std::string previous;
  for (int i = 0; i < 2000; ++i) {
    const std::string code = f.display.PickColor().Sequence.str();
    ASSERT_TRUE(IsPickedColour(code)) << Hex(code);
    ASSERT_NE(code, previous) << "draw " << i;
    seen.insert(code);
    previous = code;
  }
  EXPECT_EQ(seen.size(), 11u);
}

TEST(PickColor, DrawsAgainForDarkBlueAndForThePreviousPick) {
  BulletinFixture f;
  // Each pick draws the foreground (0 to 5 above 31), then the intensity.
  f.platform.scripted_draws = {3, 0,  // 34 normal: drawn again
                               4, 0,  // 35 normal
                               4, 0,  // the same again: drawn again
                               4, 1};
  EXPECT_EQ(f.display.PickColor().Sequence, "\x1B[0;35m");
  // A title written between picks in its fixed colour is no pick.
  f.display.Open(f.display_base);
  f.display.EmitLine(TitleColor(), "TITLE");
  EXPECT_EQ(f.display.PickColor().Sequence, "\x1B[1;35m");
  EXPECT_TRUE(f.platform.scripted_draws.empty());
}

TEST(DisplayPair, ShowsItsLinesAndReplacesThePreviousPairOnlyWhenComplete) {
  BulletinFixture f;
  f.platform.fs.AddFile(f.kPlain, "old plain, rather longer than the new one\r\n");
  f.platform.fs.AddFile(f.kColour, "old colour, rather longer than the new one\r\n");
  const auto status = f.Run([&](DisplayPair& s) {
    s.Open(f.display_base);
    EXPECT_EQ(f.Row(11), "\xFB  Deleting old display files DISPLAY\\BULLET1.CLR/BBS..");
    EXPECT_EQ(f.Row(12), "\xFB  Creating new display files..");
    const ColorCode color{"\x1B[0;31m"};
    s.EmitLine(color, "new");
    // Callers still see the previous bulletin while the new one is written.
    EXPECT_EQ(f.File(f.kPlain), "old plain, rather longer than the new one\r\n");
    EXPECT_EQ(f.File(f.kColour), "old colour, rather longer than the new one\r\n");
    EXPECT_TRUE(f.Has(f.kPlainTemporary));
    EXPECT_TRUE(f.Has(f.kColourTemporary));
    s.Close();
  });
  EXPECT_FALSE(status);
  EXPECT_EQ(f.File(f.kPlain), "new\r\n");
  EXPECT_EQ(f.File(f.kColour), "\x1B[0;31mnew\r\n");
  EXPECT_EQ(f.platform.fs.files.size(), 2u) << "temporaries or the backup were left";
  EXPECT_EQ(f.platform.fs.synced, (std::vector<std::string>{f.kPlainTemporary, f.kColourTemporary}));
  EXPECT_EQ(f.platform.fs.closed, (std::vector<std::string>{f.kPlainTemporary, f.kColourTemporary}));
  // The folder is synced once the pair is in and the backup gone, so a
  // power cut after the run leaves the new pair and nothing else.
  ASSERT_EQ(f.platform.fs.folder_syncs.size(), 1u);
  EXPECT_EQ(f.platform.fs.folder_syncs[0].folder, "DISPLAY");
  EXPECT_EQ(f.platform.fs.folder_syncs[0].names, (std::set<std::string>{f.kPlain, f.kColour}));
  EXPECT_EQ(f.console.screen().CursorRow(), 13);
}

// The pair is in, but a run that cannot tell it is on the disk does not
// end as one that can, nor as a failed write that left the previous pair:
// its own status says "in place, not yet on the disk".
TEST(DisplayPair, AFolderThatDoesNotSyncEndsTheRunWithTheNewPairIn) {
  BulletinFixture f;
  f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
  f.platform.fs.folder_sync_errors["DISPLAY"] = dos::kDiskWrite;
  const auto status = f.Run([&](DisplayPair& s) {
    s.Open(f.display_base);
    s.EmitLine(ColorCode{}, "new");
    s.Close();
  });
  EXPECT_EQ(status, 160);
  EXPECT_EQ(f.Row(13), "Runtime error 160 at 0004:0330.");
  EXPECT_EQ(f.File(f.kPlain), "new\r\n");
  EXPECT_EQ(f.File(f.kColour), "new\r\n");
  EXPECT_EQ(f.platform.fs.files.size(), 2u) << "temporaries or the backup were left";
  EXPECT_TRUE(f.platform.fs.locks_held.empty());
}

TEST(DisplayPair, AFirstRunCreatesBothFiles) {
  BulletinFixture f;
  f.Write([](DisplayPair& s) {
    const ColorCode color{"\x1B[1;36m"};
    s.EmitLine(color, "first");
  });
  EXPECT_EQ(f.File(f.kPlain), "first\r\n");
  EXPECT_EQ(f.File(f.kColour), "\x1B[1;36mfirst\r\n");
  EXPECT_EQ(f.platform.fs.files.size(), 2u);
}

// Every way the pair can fail: the run ends with the failure's number and
// place, the previous pair is whole, and no temporary is left.
TEST(DisplayPair, AFailureAtAnyPointLeavesThePreviousPairWhole) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> fault;
    int status;
    const char* message;  // on the row below the two console lines
  };
  const Case cases[] = {
      {"plain temporary may not be created",
       [](FakePlatform& p) { p.fs.open_errors[BulletinFixture::kPlainTemporary] = dos::kAccessDenied; }, 5,
       "Runtime error 005 at 0004:003B."},
      {"plain temporary left read-only",
       [](FakePlatform& p) { p.fs.read_only.insert(BulletinFixture::kPlainTemporary); }, 5,
       "Runtime error 005 at 0004:003B."},
      {"colour temporary may not be created",
       [](FakePlatform& p) { p.fs.open_errors[BulletinFixture::kColourTemporary] = dos::kTooManyOpenFiles; }, 4,
       "Runtime error 004 at 0004:005C."},
      // The plain file is made first, so its failure is the one shown.
      {"neither temporary may be created",
       [](FakePlatform& p) {
         p.fs.open_errors[BulletinFixture::kPlainTemporary] = dos::kAccessDenied;
         p.fs.open_errors[BulletinFixture::kColourTemporary] = dos::kTooManyOpenFiles;
       },
       5, "Runtime error 005 at 0004:003B."},
      // The colour file takes more bytes for each line, so its buffer
      // goes out first.
      {"disk full from the start", [](FakePlatform& p) { p.fs.write_budget = 0; }, 101,
       "Runtime error 101 at 0004:0147."},
      {"disk full halfway", [](FakePlatform& p) { p.fs.write_budget = 1000; }, 101,
       "Runtime error 101 at 0004:0121."},
      {"disk full at the last bytes", [](FakePlatform& p) { p.fs.write_budget = 3500; }, 101,
       "Runtime error 101 at 0004:0147."},
      {"plain file write fails",
       [](FakePlatform& p) {
         p.fs.fail_write = [](const std::string& path) { return path == BulletinFixture::kPlainTemporary; };
       },
       101, "Runtime error 101 at 0004:0121."},
      {"colour file write fails",
       [](FakePlatform& p) {
         p.fs.fail_write = [](const std::string& path) { return path == BulletinFixture::kColourTemporary; };
       },
       101, "Runtime error 101 at 0004:0147."},
      {"plain file does not close",
       [](FakePlatform& p) { p.fs.close_errors[BulletinFixture::kPlainTemporary] = dos::kAccessDenied; }, 5,
       "Runtime error 005 at 0004:02A0."},
      {"colour file does not close",
       [](FakePlatform& p) { p.fs.close_errors[BulletinFixture::kColourTemporary] = dos::kAccessDenied; }, 5,
       "Runtime error 005 at 0004:02C5."},
      {"plain file may not take its place",
       [](FakePlatform& p) { p.fs.rename_errors[BulletinFixture::kPlain] = dos::kAccessDenied; }, 5,
       "Runtime error 005 at 0004:02E9."},
      {"colour file may not take its place",
       [](FakePlatform& p) { p.fs.rename_errors[BulletinFixture::kColour] = dos::kAccessDenied; }, 5,
       "Runtime error 005 at 0004:030E."},
      {"keyboard break while the bulletin is written",
       [](FakePlatform& p) {
         p.break_when = [&p] { return p.fs.files.count(BulletinFixture::kPlainTemporary) != 0; };
       },
       255, "^C"},
  };
  for (const bool had_previous : {true, false}) {
    for (const Case& c : cases) {
      BulletinFixture f;
      if (had_previous) {
        f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
        f.platform.fs.AddFile(f.kColour, "old colour\r\n");
      }
      c.fault(f.platform);
      const auto status = f.Run([&](DisplayPair& s) {
        s.Open(f.display_base);
        const ColorCode color{"\x1B[0;33m"};
        for (int i = 0; i < 40; ++i) s.EmitLine(color, "a line of the new bulletin, forty chars");
        s.Close();
      });
      const std::string name = std::string(c.name) + (had_previous ? "" : ", first run");
      EXPECT_EQ(status, c.status) << name;
      EXPECT_EQ(f.Row(13), c.message) << name;
      if (had_previous) {
        EXPECT_EQ(f.File(f.kPlain), "old plain\r\n") << name;
        EXPECT_EQ(f.File(f.kColour), "old colour\r\n") << name;
        EXPECT_EQ(f.platform.fs.files.size(), 2u) << name;
      } else {
        EXPECT_TRUE(f.platform.fs.files.empty()) << name;
      }
      for (const auto& [path, count] : f.platform.fs.open_count) EXPECT_EQ(count, 0) << name << ": " << path;
      EXPECT_TRUE(f.platform.fs.locks_held.empty()) << name;
    }
  }
}

// The way back for the previous plain file is made before anything moves:
// a second name, or a copy where links are refused. Each step failing in
// turn leaves the previous pair (or, at worst, keeps every byte of it).
TEST(DisplayPair, TheWayBackForThePreviousPlainFile) {
  constexpr const char* kOldPlain = "old plain\r\n";
  constexpr const char* kOldColour = "old colour\r\n";
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> fault;
    std::optional<int> status;
    const char* message;
    std::map<std::string, std::string> files;  // "new" for the new file
  };
  const std::map<std::string, std::string> old_pair = {{BulletinFixture::kPlain, kOldPlain},
                                                       {BulletinFixture::kColour, kOldColour}};
  const std::map<std::string, std::string> new_pair = {{BulletinFixture::kPlain, "new"},
                                                       {BulletinFixture::kColour, "new"}};
  const Case cases[] = {
      {"links refused: a copy", [](FakeFileSystem& fs) { fs.link_errors[BulletinFixture::kBackup] = 5; },
       std::nullopt, "", new_pair},
      {"a backup left by a run that died",
       [](FakeFileSystem& fs) { fs.AddFile(BulletinFixture::kBackup, kOldPlain); }, std::nullopt, "", new_pair},
      {"a link or a pipe in the backup's place",
       [](FakeFileSystem& fs) { fs.specials.insert(BulletinFixture::kBackup); }, std::nullopt, "", new_pair},
      {"a backup that a run could not put back is not removed unseen",
       [](FakeFileSystem& fs) { fs.AddFile(BulletinFixture::kBackup, "older plain\r\n"); }, 80,
       ">  The previous DISPLAY\\BULLET1.BBS waits in DISPLAY\\BULLET1.BK$.",
       {{BulletinFixture::kPlain, kOldPlain}, {BulletinFixture::kColour, kOldColour},
        {BulletinFixture::kBackup, "older plain\r\n"}}},
      {"links refused, no room for a copy",
       [](FakeFileSystem& fs) {
         fs.link_errors[BulletinFixture::kBackup] = 5;
         fs.open_errors[BulletinFixture::kBackup] = 5;
       },
       5, "Runtime error 005 at 0004:02D7.", old_pair},
      {"links refused, a previous plain file too large to be a bulletin: taken as none, not copied",
       [](FakeFileSystem& fs) {
         fs.link_errors[BulletinFixture::kBackup] = 5;
         fs.files[BulletinFixture::kPlain] = std::string(std::size_t{8} << 20, '\0');
         fs.write_budget = std::int64_t{2} << 20;
       },
       std::nullopt, "", new_pair},
      {"a left backup and a previous plain file too large to be a bulletin are not read through",
       [](FakeFileSystem& fs) {
         fs.files[BulletinFixture::kPlain] = std::string(std::size_t{8} << 20, '\0');
         fs.AddFile(BulletinFixture::kBackup, std::string(std::size_t{8} << 20, '\0'));
       },
       80, ">  The previous DISPLAY\\BULLET1.BBS waits in DISPLAY\\BULLET1.BK$.",
       {{BulletinFixture::kPlain, "8388608 bytes"}, {BulletinFixture::kColour, kOldColour},
        {BulletinFixture::kBackup, "8388608 bytes"}}},
      {"links refused, the copy cut short",
       [](FakeFileSystem& fs) {
         fs.link_errors[BulletinFixture::kBackup] = 5;
         fs.fail_write = [](const std::string& path) { return path == BulletinFixture::kBackup; };
       },
       101, "Runtime error 101 at 0004:02D7.", old_pair},
      {"links refused, the colour file may not take its place: the copy goes back",
       [](FakeFileSystem& fs) {
         fs.link_errors[BulletinFixture::kBackup] = 5;
         fs.rename_errors[BulletinFixture::kColour] = 5;
       },
       5, "Runtime error 005 at 0004:030E.", old_pair},
      {"the way back refused too: the previous plain file stays as the backup, and the run says so",
       [](FakeFileSystem& fs) {
         fs.rename_errors[BulletinFixture::kColour] = 5;
         fs.rename_from_errors[BulletinFixture::kBackup] = 5;
       },
       80, ">  The previous DISPLAY\\BULLET1.BBS waits in DISPLAY\\BULLET1.BK$.",
       {{BulletinFixture::kPlain, "new"}, {BulletinFixture::kColour, kOldColour},
        {BulletinFixture::kBackup, kOldPlain}}},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    f.platform.fs.AddFile(f.kPlain, kOldPlain);
    f.platform.fs.AddFile(f.kColour, kOldColour);
    c.fault(f.platform.fs);
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      s.Close();
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(f.Row(13), c.message) << c.name;
    std::map<std::string, std::string> left;
    for (const auto& [path, contents] : f.platform.fs.files) {
      left[path] = contents.find("new") != std::string::npos ? "new"
                   : contents.size() > 64                    ? std::to_string(contents.size()) + " bytes"
                                                             : contents;
    }
    EXPECT_EQ(left, c.files) << c.name;
    EXPECT_TRUE(f.platform.fs.locks_held.empty()) << c.name;
  }
}

// A target that is no regular file (a link or a pipe that another account
// put there) is never opened, let alone copied: it is kept as itself where
// it may be given a second name, and put back so; else it is taken as no
// previous plain file, and the new one goes again.
TEST(DisplayPair, APlainTargetThatIsNoRegularFileIsNeverRead) {
  const struct {
    const char* name;
    bool links_refused;
    bool put_back;
  } cases[] = {{"kept as itself", false, true}, {"taken as none", true, false}};
  for (const auto& c : cases) {
    BulletinFixture f;
    f.platform.fs.specials.insert(f.kPlain);
    f.platform.fs.AddFile(f.kColour, "old colour\r\n");
    if (c.links_refused) f.platform.fs.link_errors[f.kBackup] = 5;
    f.platform.fs.rename_errors[f.kColour] = 5;
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      s.Close();
    });
    EXPECT_EQ(status, 5) << c.name;
    EXPECT_EQ(f.platform.fs.specials.count(f.kPlain), c.put_back ? 1u : 0u) << c.name;
    EXPECT_FALSE(f.Has(f.kPlain)) << c.name << ": the new plain file stayed";
    EXPECT_FALSE(f.Has(f.kBackup) || f.platform.fs.specials.count(f.kBackup)) << c.name;
    for (const auto& op : f.platform.fs.operations) {
      EXPECT_FALSE(op.What == "open" && op.Path == f.kPlain) << c.name << ": the target was opened";
    }
  }
}

// Where the file system refuses links, the way back is a copy: every byte
// of the previous plain file, however the reads come (a network share or a
// FUSE mount gives short ones), given its permissions only once whole,
// synced and closed before the first rename,
// so that the copy that may have to go back is whole on the disk. Checked
// as the first rename is made, and by a colour file that may not take its
// place, which puts the copy back.
TEST(DisplayPair, TheCopyOfThePreviousPlainFileIsWholeOnTheDiskBeforeAnythingMoves) {
  std::string old_plain;
  for (int i = 0; old_plain.size() < 10'000; ++i) old_plain += "previous line " + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    std::size_t read;  // the most a read gives, 0 as much as asked
  } reads[] = {{"whole reads", 0}, {"reads of a byte", 1}, {"reads of 7 bytes", 7}, {"reads of 4095 bytes", 4095}};
  for (const auto& r : reads) {
    for (const bool colour_refused : {false, true}) {
      const std::string name = std::string(r.name) + (colour_refused ? ", the copy put back" : "");
      BulletinFixture f;
      FakeFileSystem& fs = f.platform.fs;
      fs.AddFile(f.kPlain, old_plain);
      fs.AddFile(f.kColour, "old colour\r\n");
      fs.link_errors[f.kBackup] = dos::kAccessDenied;
      if (r.read != 0) fs.short_read = [&r](std::size_t asked) { return std::min(asked, r.read); };
      if (colour_refused) fs.rename_errors[f.kColour] = dos::kAccessDenied;
      std::optional<std::string> copy_at_rename;
      bool synced = false, closed = false;
      fs.on_operation = [&] {
        if (copy_at_rename || fs.operations.back().What != "rename") return;
        copy_at_rename = fs.files.count(f.kBackup) != 0 ? fs.files.at(f.kBackup) : "(none)";
        synced = std::find(fs.synced.begin(), fs.synced.end(), f.kBackup) != fs.synced.end();
        closed = std::find(fs.closed.begin(), fs.closed.end(), f.kBackup) != fs.closed.end() &&
                 fs.open_count[f.kBackup] == 0;
      };
      const auto status = f.Run([&](DisplayPair& s) {
        s.Open(f.display_base);
        s.EmitLine(ColorCode{}, "new");
        s.Close();
      });
      ASSERT_TRUE(copy_at_rename) << name << ": nothing renamed";
      EXPECT_TRUE(*copy_at_rename == old_plain) << name << ": the copy holds " << copy_at_rename->size()
                                                << " bytes of " << old_plain.size();
      EXPECT_TRUE(synced) << name << ": the copy not synced before the first rename";
      EXPECT_TRUE(closed) << name << ": the copy not closed before the first rename";
      EXPECT_EQ(fs.permissions_at[f.kBackup], old_plain.size()) << name << ": the copy opened to others unfinished";
      EXPECT_EQ(status, colour_refused ? std::optional<int>(5) : std::nullopt) << name;
      EXPECT_TRUE(f.File(f.kPlain) == (colour_refused ? old_plain : "new\r\n")) << name;
      EXPECT_FALSE(f.Has(f.kBackup)) << name;
      for (const auto& [path, count] : fs.open_count) EXPECT_EQ(count, 0) << name << ": " << path;
    }
  }
}

// A previous plain file that cannot be read for its copy ends the run
// before anything moves: a copy cut at the failing read is no way back.
TEST(DisplayPair, APreviousPlainFileThatCannotBeCopiedEndsTheRunBeforeAnythingMoves) {
  const struct {
    int fault;
    const char* message;
  } cases[] = {{dos::kAccessDenied, "Runtime error 005 at 0004:02D7."}, {dos::kDiskRead, "Runtime error 100 at 0004:02D7."}};
  for (const auto& [fault, message] : cases) {
    BulletinFixture f;
    FakeFileSystem& fs = f.platform.fs;
    fs.AddFile(f.kPlain, "old plain\r\n");
    fs.AddFile(f.kColour, "old colour\r\n");
    fs.link_errors[f.kBackup] = dos::kAccessDenied;
    fs.read_errors[f.kPlain] = fault;
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      s.Close();
    });
    EXPECT_EQ(status, fault);
    EXPECT_EQ(f.Row(13), message);
    EXPECT_EQ(f.File(f.kPlain), "old plain\r\n") << fault;
    EXPECT_EQ(f.File(f.kColour), "old colour\r\n") << fault;
    for (const auto& op : fs.operations) EXPECT_NE(op.What, "rename") << fault;
    EXPECT_EQ(fs.files.size(), 2u) << fault << ": the copy or a temporary was left";
  }
}

// A folder in the place of either target, or both, is found before
// anything moves: no rename at all, and a reader looking on at every
// operation finds the previous pair as it was. The failure is the first
// such target's own.
TEST(DisplayPair, ATargetThatIsAFolderFailsBeforeAnythingMoves) {
  const struct {
    std::vector<const char*> folders;
    const char* message;
  } cases[] = {{{BulletinFixture::kPlain}, "Runtime error 005 at 0004:02E9."},
               {{BulletinFixture::kColour}, "Runtime error 005 at 0004:030E."},
               {{BulletinFixture::kPlain, BulletinFixture::kColour}, "Runtime error 005 at 0004:02E9."}};
  for (const auto& c : cases) {
    BulletinFixture f;
    FakeFileSystem& fs = f.platform.fs;
    for (const char* target : {f.kPlain, f.kColour}) fs.AddFile(target, std::string("old ") + target);
    for (const char* folder : c.folders) {
      fs.files.erase(folder);
      fs.AddDirectory(folder);
    }
    const std::string name = std::string(c.folders.front()) + (c.folders.size() > 1 ? " and the other" : "");
    const auto files_before = fs.files;
    const auto folders_before = fs.directories;
    fs.on_operation = [&] {
      for (const char* target : {f.kPlain, f.kColour}) {
        ASSERT_EQ(f.File(target), files_before.count(target) ? files_before.at(target) : "")
            << name << ": " << target << " changed at the " << fs.operations.back().What << " of "
            << fs.operations.back().Path;
      }
    };
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      s.Close();
    });
    fs.on_operation = nullptr;
    EXPECT_EQ(status, 5) << name;
    EXPECT_EQ(f.Row(13), c.message) << name;
    for (const auto& op : fs.operations) EXPECT_NE(op.What, "rename") << name << ": onto " << op.Path;
    EXPECT_EQ(fs.files, files_before) << name;
    EXPECT_EQ(fs.directories, folders_before) << name;
  }
}

// The lock is held at every step that touches the pair, from creating
// the first temporary to the last rename and the cleaning up after it,
// and nothing at all happens once it is freed: whichever way the pair
// goes in or fails.
TEST(DisplayPair, TheLockIsHeldFromTheFirstTemporaryToTheLastRename) {
  struct Case {
    const char* name;
    bool had_previous;
    std::function<void(FakeFileSystem&)> fault;
    std::set<std::string> seen;  // at least these steps, all under the lock
  };
  const Case cases[] = {
      {"a first run", false, [](FakeFileSystem&) {},
       {"create", "write", "sync", "close", "check", "rename", "sync folder"}},
      {"the previous pair kept by a link", true, [](FakeFileSystem&) {},
       {"create", "write", "check", "link", "rename", "remove"}},
      {"the previous pair kept by a copy", true,
       [](FakeFileSystem& fs) { fs.link_errors[BulletinFixture::kBackup] = dos::kAccessDenied; },
       {"create", "write", "link", "open", "read", "rename", "remove"}},
      {"the colour file refused: the way back", true,
       [](FakeFileSystem& fs) { fs.rename_errors[BulletinFixture::kColour] = dos::kAccessDenied; },
       {"create", "write", "link", "rename", "remove"}},
      {"a write refused", true, [](FakeFileSystem& fs) { fs.write_budget = 100; }, {"create", "write", "remove"}},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    FakeFileSystem& fs = f.platform.fs;
    if (c.had_previous) {
      fs.AddFile(f.kPlain, "old plain\r\n");
      fs.AddFile(f.kColour, "old colour\r\n");
    }
    c.fault(fs);
    f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      for (int i = 0; i < 20; ++i) s.EmitLine(ColorCode{}, "a line of the new bulletin, forty chars");
      s.Close();
    });
    const auto& ops = fs.operations;
    std::size_t lock = ops.size(), unlock = ops.size();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].What == "lock") lock = std::min(lock, i);
      if (ops[i].What == "unlock") unlock = std::min(unlock, i);
    }
    ASSERT_LT(lock, unlock) << c.name;
    EXPECT_EQ(unlock, ops.size() - 1) << c.name << ": " << ops.back().What << " of " << ops.back().Path
                                      << " after the lock was freed";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i == lock || i == unlock) continue;
      EXPECT_TRUE(ops[i].Locked) << c.name << ": " << ops[i].What << " of " << ops[i].Path << " without the lock";
      seen.insert(ops[i].What);
    }
    for (const std::string& what : c.seen) EXPECT_EQ(seen.count(what), 1u) << c.name << ": no " << what;
  }
}

// A run waits while another holds the lock, checking for a break between
// tries, and holds the lock itself from before its temporaries exist until
// its pair is in place.
TEST(DisplayPair, RunsOnTheSameBaseTakeTurns) {
  struct Case {
    const char* name;
    int released_after;  // pauses until the other run lets go; 0 never
    int break_after;     // pauses until a break comes; 0 none
    int stop;
    std::optional<int> status;
    const char* message;
  };
  const Case cases[] = {
      {"waits for the other run", 3, 0, 0, std::nullopt, ""},
      {"keyboard break while waiting", 0, 2, 0, 255, "^C"},
      {"stop request while waiting", 0, 2, 15, 143, ""},
      {"the other run lets go at the end of the wait", 12'000, 0, 0, std::nullopt, ""},
      // Ten minutes of pauses of 50 ms; nothing is written.
      {"the other run holds it for the whole wait", 0, 0, 0, 33,
       ">  Another run holds DISPLAY\\BULLET1.LK$: given up after 10 minutes."},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
    std::unique_ptr<FileLock> other;
    ASSERT_EQ(f.platform.fs.TryLock(f.kLock, &other), dos::kOk);
    f.platform.on_pause = [&] {
      if (f.platform.pauses == c.released_after) other.reset();
      if (f.platform.pauses == c.break_after) f.platform.break_when = [] { return true; };
    };
    f.platform.stop = c.stop;
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      EXPECT_FALSE(other) << c.name << ": the lock was taken while another run held it";
      EXPECT_EQ(f.platform.fs.locks_held, std::set<std::string>{f.kLock}) << c.name;
      s.EmitLine(ColorCode{}, "new");
      s.Close();
      EXPECT_TRUE(f.platform.fs.locks_held.empty()) << c.name;
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(f.Row(13), c.message) << c.name;
    EXPECT_EQ(f.File(f.kPlain), c.status ? "old plain\r\n" : "new\r\n") << c.name;
    EXPECT_EQ(f.platform.fs.files.size(), c.status ? 1u : 2u) << c.name << ": temporaries were left";
    EXPECT_EQ(f.platform.fs.lock_files, std::set<std::string>{f.kLock}) << c.name;
    if (c.status == 33) {
      EXPECT_EQ(f.platform.pauses, 12'000) << c.name;
    }
    // A break ends the wait at the next try, not at the wait's end.
    if (c.break_after != 0) {
      EXPECT_EQ(f.platform.pauses, c.break_after) << c.name;
    }
  }
}

// The files open in `fs`, over every path.
int OpenFiles(const FakeFileSystem& fs) {
  int open = 0;
  for (const auto& [path, count] : fs.open_count) open += count;
  return open;
}

// A long wait for another run's lock (200 tries, ten seconds) keeps no file
// open from one try to the next: as many are open at its last try as at
// its first, and the other run's lock is the only one.
TEST(DisplayPair, ALongWaitForTheLockKeepsNoFileOpen) {
  constexpr int kTries = 200;
  BulletinFixture f;
  FakeFileSystem& fs = f.platform.fs;
  fs.AddFile(f.kPlain, "old plain\r\n");
  std::unique_ptr<FileLock> other;
  ASSERT_EQ(fs.TryLock(f.kLock, &other), dos::kOk);
  int open_at_first = -1, open_at_last = -1;
  f.platform.on_pause = [&] {
    if (f.platform.pauses == 1) open_at_first = OpenFiles(fs);
    if (f.platform.pauses < kTries) return;
    open_at_last = OpenFiles(fs);
    other.reset();
  };
  const auto status = f.Run([&](DisplayPair& s) {
    s.Open(f.display_base);
    s.EmitLine(ColorCode{}, "new");
    s.Close();
  });
  EXPECT_FALSE(status);
  EXPECT_EQ(f.platform.pauses, kTries);
  EXPECT_EQ(open_at_first, 1) << "only the other run's lock";
  EXPECT_EQ(open_at_last, open_at_first);
  EXPECT_EQ(OpenFiles(fs), 0);
  EXPECT_EQ(f.File(f.kPlain), "new\r\n");
}

// Some network shares have no locks: the run goes on without one.
TEST(DisplayPair, AFileSystemWithoutLocksStillGetsItsPair) {
  BulletinFixture f;
  f.platform.fs.lock_errors[f.kLock] = dos::kInvalidFunction;
  f.Write([](DisplayPair& s) { s.EmitLine(ColorCode{}, "new"); });
  EXPECT_EQ(f.File(f.kPlain), "new\r\n");
  EXPECT_EQ(f.platform.pauses, 0);
}

// Any other refusal of the lock (a lock file that the account may not
// open, that is a folder or a link) ends the run with its number before
// anything is written: two runs never write the same temporaries.
TEST(DisplayPair, ALockFileThatCannotBeHadEndsTheRunBeforeAnythingIsWritten) {
  const struct {
    int error;
    const char* message;
  } cases[] = {{dos::kAccessDenied, "Runtime error 005 at 0004:003B."},
               {dos::kTooManyOpenFiles, "Runtime error 004 at 0004:003B."},
               {dos::kPathNotFound, "Runtime error 003 at 0004:003B."}};
  for (const auto& c : cases) {
    BulletinFixture f;
    f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
    f.platform.fs.AddFile(f.kColour, "old colour\r\n");
    f.platform.fs.lock_errors[f.kLock] = c.error;
    const auto before = f.platform.fs.files;
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      s.Close();
    });
    EXPECT_EQ(status, c.error) << c.error;
    EXPECT_EQ(f.Row(13), c.message) << c.error;
    EXPECT_EQ(f.platform.fs.files, before) << c.error;
    for (const auto& op : f.platform.fs.operations) EXPECT_NE(op.What, "create") << c.error << ": " << op.Path;
    EXPECT_EQ(f.platform.pauses, 0) << c.error;
  }
}

// A break or a stop signal that comes at any step of closing the pair
// says by its status which pair is there: up to the first rename the run
// ends with it and the previous pair stays; from the first rename on the
// new pair is in, and the break ends the run at the next console line (the
// driver's closing line). Nothing is left behind either way.
TEST(DisplayPair, ABreakAtEachStepOfTheCloseLeavesOnePairWhole) {
  const struct Step {
    const char* what;
    const char* path;
    bool new_pair;  // the pair in place after a break that comes here
  } steps[] = {
      {"write", BulletinFixture::kPlainTemporary, false},   {"sync", BulletinFixture::kPlainTemporary, false},
      {"close", BulletinFixture::kPlainTemporary, false},   {"write", BulletinFixture::kColourTemporary, false},
      {"sync", BulletinFixture::kColourTemporary, false},   {"close", BulletinFixture::kColourTemporary, false},
      {"check", BulletinFixture::kPlain, false},            {"check", BulletinFixture::kColour, false},
      {"remove", BulletinFixture::kBackup, false},          {"link", BulletinFixture::kBackup, false},
      {"rename", BulletinFixture::kPlain, true},            {"rename", BulletinFixture::kColour, true},
      {"remove", BulletinFixture::kBackup, true},           {"sync folder", "DISPLAY", true},
  };
  constexpr std::size_t kNoBreak = ~std::size_t{0};
  // Runs the pair with a break at step `at` of the close (none: kNoBreak);
  // the status, and where in the file system's operations the close began.
  const auto run = [](BulletinFixture& f, std::size_t at, int stop, std::size_t* close_starts) {
    f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
    f.platform.fs.AddFile(f.kColour, "old colour\r\n");
    f.platform.stop = stop;
    f.platform.fs.on_operation = [&f, at, close_starts] {
      if (f.platform.fs.operations.size() == *close_starts + at + 1) f.platform.break_when = [] { return true; };
    };
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      *close_starts = f.platform.fs.operations.size();
      s.Close();
      f.console.WriteLine(">  Everything ready! Have a nice day!");
    });
    f.platform.fs.on_operation = nullptr;
    return status;
  };

  BulletinFixture unbroken;
  std::size_t close_starts = 0;
  ASSERT_EQ(run(unbroken, kNoBreak, 0, &close_starts), std::nullopt);
  std::vector<std::pair<std::string, std::string>> listed, made;
  for (const Step& step : steps) listed.emplace_back(step.what, step.path);
  listed.emplace_back("unlock", BulletinFixture::kLock);
  const auto& ops = unbroken.platform.fs.operations;
  for (std::size_t i = close_starts; i < ops.size(); ++i) made.emplace_back(ops[i].What, ops[i].Path);
  ASSERT_EQ(made, listed) << "the close's steps are not the table's";

  for (const int stop : {0, 15}) {
    for (std::size_t at = 0; at < std::size(steps); ++at) {
      const std::string name = std::string(stop ? "stop signal" : "break") + " at the " + steps[at].what + " of " +
                               steps[at].path + " (step " + std::to_string(at) + ")";
      BulletinFixture f;
      EXPECT_EQ(run(f, at, stop, &close_starts), stop ? 128 + stop : 255) << name;
      EXPECT_EQ(f.File(f.kPlain), steps[at].new_pair ? "new\r\n" : "old plain\r\n") << name;
      EXPECT_EQ(f.File(f.kColour), steps[at].new_pair ? "new\r\n" : "old colour\r\n") << name;
      EXPECT_EQ(f.platform.fs.files.size(), 2u) << name << ": temporaries or the backup were left";
      EXPECT_TRUE(f.platform.fs.locks_held.empty()) << name;
    }
  }
}

TEST(DisplayPair, AMissingFolderFailsAfterBothLinesBeforeAnythingIsWritten) {
  BulletinFixture f;
  f.display_base = "NOWHERE\\BULLET1";
  const auto status = f.Run([&](DisplayPair& s) {
    s.Open(f.display_base);
    s.EmitLine(ColorCode{}, "never written");
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(f.Row(11), "\xFB  Deleting old display files NOWHERE\\BULLET1.CLR/BBS..");
  EXPECT_EQ(f.Row(12), "\xFB  Creating new display files..");
  EXPECT_EQ(f.Row(13), "Runtime error 003 at 0004:003B.");
  EXPECT_TRUE(f.platform.fs.files.empty());
}

// Cut to 255 characters, a base of 253 gives every file of the pair the
// name "<base>.B" or "<base>.C": the previous pair must not be replaced by,
// or lost to, a file of the same name.
TEST(DisplayPair, ABaseTooLongForItsExtensionsFailsBeforeAnythingIsWritten) {
  for (const std::size_t length : {251u, 252u, 253u, 254u, 255u}) {
    BulletinFixture f;
    const std::string base(length, 'B');
    f.display_base = Str255(std::string_view(base));
    const std::string plain = (f.display_base + ".BBS").str();
    const std::string colour = (f.display_base + ".CLR").str();
    f.platform.fs.AddFile(plain, "old plain\r\n");
    f.platform.fs.AddFile(colour, "old colour\r\n");
    const auto before = f.platform.fs.files;
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      s.Close();
    });
    if (length == 251) {  // ".BBS", ".BB$", ".BK$" and ".LK$" still differ
      EXPECT_EQ(status, std::nullopt) << length;
      EXPECT_EQ(f.File(plain), "new\r\n") << length;
      continue;
    }
    EXPECT_EQ(status, 3) << length;
    EXPECT_EQ(f.platform.fs.files, before) << length;
  }
}

// DOS shows one file for names that differ only in case: an old pair in
// lower case is replaced under its own names, one file of each, and a lock
// file named so is the lock of every run on that bulletin.
TEST(DisplayPair, AnOldPairNamedInAnotherCaseIsTheOneReplaced) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> old_pair;
    const char* lock_file;  // one left by an earlier run, or none
    std::map<std::string, std::string> new_pair;
    const char* lock;
  };
  const Case cases[] = {
      {"both in lower case",
       {{"DISPLAY/bullet1.bbs", "old plain\r\n"}, {"DISPLAY/bullet1.clr", "old colour\r\n"}},
       "DISPLAY/bullet1.LK$",
       {{"DISPLAY/bullet1.bbs", "new\r\n"}, {"DISPLAY/bullet1.clr", "\x1B[0;31mnew\r\n"}},
       "DISPLAY/bullet1.LK$"},
      {"each its own case",
       {{"DISPLAY/Bullet1.Bbs", "old plain\r\n"}, {"DISPLAY/BULLET1.CLR", "old colour\r\n"}}, nullptr,
       {{"DISPLAY/Bullet1.Bbs", "new\r\n"}, {"DISPLAY/BULLET1.CLR", "\x1B[0;31mnew\r\n"}},
       BulletinFixture::kLock},
      {"the exact name before another case",
       {{"DISPLAY/BULLET1.BBS", "old plain\r\n"}, {"DISPLAY/bullet1.bbs", "other\r\n"}}, nullptr,
       {{"DISPLAY/BULLET1.BBS", "new\r\n"}, {"DISPLAY/bullet1.bbs", "other\r\n"},
        {"DISPLAY/BULLET1.CLR", "\x1B[0;31mnew\r\n"}},
       BulletinFixture::kLock},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    for (const auto& [path, contents] : c.old_pair) f.platform.fs.AddFile(path, contents);
    if (c.lock_file) f.platform.fs.lock_files.insert(c.lock_file);
    f.Write([&](DisplayPair& s) {
      EXPECT_EQ(f.platform.fs.locks_held, std::set<std::string>{c.lock}) << c.name;
      s.EmitLine(ColorCode{"\x1B[0;31m"}, "new");
    });
    EXPECT_EQ(f.platform.fs.files, c.new_pair) << c.name;
    EXPECT_EQ(f.Row(11), "\xFB  Deleting old display files DISPLAY\\BULLET1.CLR/BBS..") << c.name;
  }
}

// Where no lock file is there yet, runs whose bases differ only in case
// make the same one, named in capitals: two first runs that start at once
// cannot each lock a file of their own.
TEST(DisplayPair, AFirstLockFileIsNamedInCapitalsWhateverTheBase) {
  for (const char* base : {"DISPLAY\\BULLET1", "DISPLAY\\bullet1", "DISPLAY\\Bullet1", "DISPLAY\\bUlLeT1"}) {
    BulletinFixture f;
    f.display_base = base;
    f.Write([&](DisplayPair& s) {
      EXPECT_EQ(f.platform.fs.locks_held, std::set<std::string>{f.kLock}) << base;
      s.EmitLine(ColorCode{}, "new");
    });
    EXPECT_EQ(f.platform.fs.lock_files, std::set<std::string>{f.kLock}) << base;
  }
}

// The old pair's names are looked up once the lock is held: a run that
// waited while another with the base in lower case wrote the first pair
// replaces that pair rather than writing a second one beside it.
TEST(DisplayPair, ThePairThatARunBeforeWroteIsFoundAfterTheWait) {
  BulletinFixture f;
  std::unique_ptr<FileLock> other;
  ASSERT_EQ(f.platform.fs.TryLock(f.kLock, &other), dos::kOk);
  f.platform.on_pause = [&] {
    f.platform.fs.AddFile("DISPLAY/bullet1.bbs", "other run\r\n");
    f.platform.fs.AddFile("DISPLAY/bullet1.clr", "other run\r\n");
    other.reset();
  };
  f.Write([&](DisplayPair& s) { s.EmitLine(ColorCode{"\x1B[0;31m"}, "new"); });
  EXPECT_EQ(f.platform.pauses, 1);
  EXPECT_EQ(f.platform.fs.files, (std::map<std::string, std::string>{
                                     {"DISPLAY/bullet1.bbs", "new\r\n"},
                                     {"DISPLAY/bullet1.clr", "\x1B[0;31mnew\r\n"}}));
}

TEST(DisplayPair, ABreakBeforeTheFilesAreTouchedLeavesEverything) {
  BulletinFixture f;
  f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
  int writes = 0;
  f.platform.break_when = [&] { return ++writes == 2; };  // at "Creating new display files.."
  const auto status = f.Run([&](DisplayPair& s) { s.Open(f.display_base); });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(f.platform.fs.files, (std::map<std::string, std::string>{{f.kPlain, "old plain\r\n"}}));
}

// A break or a stop signal that came while the bulletin was written ends
// the run at the start of the close: nothing more is written, synced,
// linked or renamed, and the temporaries go.
TEST(DisplayPair, ABreakBeforeTheCloseCompletesNothing) {
  for (const int stop : {0, 15}) {
    BulletinFixture f;
    f.platform.fs.AddFile(f.kPlain, "old plain\r\n");
    f.platform.fs.AddFile(f.kColour, "old colour\r\n");
    f.platform.stop = stop;
    std::size_t close_starts = 0;
    const auto status = f.Run([&](DisplayPair& s) {
      s.Open(f.display_base);
      s.EmitLine(ColorCode{}, "new");
      close_starts = f.platform.fs.operations.size();
      f.platform.break_when = [] { return true; };
      s.Close();
    });
    const std::string name = stop ? "stop signal" : "break";
    EXPECT_EQ(status, stop ? 128 + stop : 255) << name;
    const auto& ops = f.platform.fs.operations;
    for (std::size_t i = close_starts; i < ops.size(); ++i) {
      EXPECT_TRUE(ops[i].What == "close" || ops[i].What == "remove" || ops[i].What == "unlock")
          << name << ": " << ops[i].What << " of " << ops[i].Path;
    }
    EXPECT_EQ(f.platform.fs.files, (std::map<std::string, std::string>{{f.kPlain, "old plain\r\n"},
                                                                       {f.kColour, "old colour\r\n"}}))
        << name;
  }
}

TEST(DisplayPair, DiscardingIsSafeAtAnyTimeAndAgain) {
  BulletinFixture f;
  f.display.Discard();  // never opened
  f.display.Open(f.display_base);
  f.display.EmitLine(ColorCode{}, "half");
  f.display.Discard();
  f.display.Discard();
  EXPECT_TRUE(f.platform.fs.files.empty());
  // A pair that was closed is no longer the discard's to touch.
  f.display.Open(f.display_base);
  f.display.Close();
  f.display.Discard();
  EXPECT_TRUE(f.Has(f.kPlain));
  EXPECT_TRUE(f.Has(f.kColour));
}

}  // namespace
}  // namespace orvanta::testing
