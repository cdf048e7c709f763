// Episode auto-pick: the first number of the track finds the episode's file.

#include "TempDir.h"
#include "core/Controller.h"
#include "platform/Views.h"
#include "subtitles/EpisodeNames.h"
#include "support/Fakes.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace caplumina {
namespace {

using test::TempDir;
using test::TestPlatform;

const char* kCue = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";

std::string status(const Controller& c) {
    return c.statusLabel->text();
}

TEST(EpisodeNames, FirstNumberOfTheTrack) {
    struct Case {
        const char* track;
        std::optional<long long> n;
    } cases[] = {
        {"Episode 5", 5},
        {"Season 2, Episode 5", 2},
        {"Episode 0005", 5},
        {"No digits here", std::nullopt},
        {"", std::nullopt},
        {"Episode \u0665", std::nullopt},    // Arabic-Indic five: a digit without ASCII value
        {"Ep 5\u0665 then 7", std::nullopt}, // the run is mixed: no conversion, no fallback
        {"Ep \uFF15", std::nullopt},         // full-width five
        {"Ep 9223372036854775807", 9223372036854775807LL},
        {"Ep 9223372036854775808", std::nullopt}, // beyond a signed 64-bit integer
        {"Ep 00000000000000000000000042", 42},
        {"\u7B2C3\u96C6", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(episode::firstNumber(c.track), c.n) << c.track;
}

TEST(EpisodeNames, EpisodeOfTheSeasonCodeElseTheFirstNumber) {
    struct Case {
        const char* track;
        std::optional<long long> n;
    } cases[] = {
        {"Show S01E02", 2}, // not the season
        {"Show.S01E02.1080p.mkv", 2},
        {"show.s1e12", 12},
        {"S03E007 Pilot", 7},
        {"Show S01E02 and S01E03", 2}, // the first code
        {"Kiss1e2 Live", 1},           // no code standing as a word: the first number
        {"Season 2, Episode 5", 2},    // no code: the first number, as before
        {"Episode 5", 5},
        {"S2024E01", 2024}, // a four-digit "season" is no code
        {"No digits", std::nullopt},
        {"S01E99999999999999999999", std::nullopt}, // an episode beyond 64 bits: none
        {"Show S01E99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(episode::episodeNumber(c.track), c.n) << c.track;
}

/// A folder of entries by name: "x/" a folder, "x|" a FIFO, "x@" a link to a
/// subtitle file elsewhere, "x@zero" a link to /dev/zero, else a subtitle file.
struct Folder {
    TempDir dir;
    TempDir elsewhere;
    explicit Folder(const std::vector<std::string>& names) {
        const std::string target = elsewhere.write("target.srt", kCue);
        for (const auto& n : names) {
            const auto at = n.find('@');
            if (n.back() == '/')
                std::filesystem::create_directory(dir.file(n.substr(0, n.size() - 1)));
            else if (n.back() == '|')
                ::mkfifo(dir.file(n.substr(0, n.size() - 1)).c_str(), 0600);
            else if (at != std::string::npos)
                std::filesystem::create_symlink(n.substr(at) == "@zero" ? "/dev/zero" : target,
                                                dir.file(n.substr(0, at)));
            else
                dir.write(n, kCue);
        }
    }
};

TEST(FindEpisodeSubtitle, Table) {
    struct Case {
        std::vector<std::string> names;
        long long episode;
        std::optional<std::string> picked;
    } cases[] = {
        {{"Show.S01E05.srt", "Show.S01E15.srt", "Show.S01E50.srt"}, 5, "Show.S01E05.srt"},
        {{"show.s1e5.VTT"}, 5, "show.s1e5.VTT"},
        {{"Show.S01E005.srt"}, 5, "Show.S01E005.srt"},
        {{"Show S01 E05.srt", "Show.E05.srt"}, 5, std::nullopt},
        {{"Show.S01E05.srt.sync.json", "Show.S01E05.txt"}, 5, std::nullopt},
        {{"Show.S01E05.srt.sync.json", "Show.S01E05.ASS"}, 5, "Show.S01E05.ASS"},
        {{"Show.S01E05.ssa"}, 5, "Show.S01E05.ssa"},
        {{"Show.S01E05.srt", "Show.S02E05.srt"}, 5, "Show.S01E05.srt"},
        {{"Show.S123E05.srt"}, 5, std::nullopt},
        {{"a.S01E05.srt", "B.S01E05.srt"}, 5, "B.S01E05.srt"},
        // macOS metadata files and other hidden entries are not candidates.
        {{"._Show.S01E05.srt", ".Show.S01E05.srt", "Show.S01E05.srt"}, 5, "Show.S01E05.srt"},
        {{"._Show.S01E05.srt"}, 5, std::nullopt},
        // Only regular files (or links to one) are candidates: not a folder,
        // a FIFO (reading it would block) or a device.
        {{"A.S01E05.srt/", "B.S01E05.srt"}, 5, "B.S01E05.srt"},
        {{"A.S01E05.srt|", "B.S01E05.srt@zero", "C.S01E05.srt"}, 5, "C.S01E05.srt"},
        {{"A.S01E05.srt|"}, 5, std::nullopt},
        {{"A.S01E05.srt@", "B.S01E05.srt"}, 5, "A.S01E05.srt"},
        // Sorting after composition: "e" + U+0301 is U+00E9, which sorts after "f".
        {{"e\u0301.S01E05.srt", "f.S01E05.srt"}, 5, "f.S01E05.srt"},
        // Unicode lower-casing before the ending test.
        {{"\u00C9PISODE.S01E05.SRT"}, 5, "\u00C9PISODE.S01E05.SRT"},
        {{"Show.S01E5x.srt", "Show.S01E52.srt"}, 5, "Show.S01E5x.srt"},
        {{"Show.S01E12.srt"}, 2, std::nullopt},
        {{}, 5, std::nullopt},
    };
    for (const auto& k : cases) {
        Folder f(k.names);
        TestPlatform tp;
        Controller c(tp.platform(), std::nullopt);
        tp.defaults.setString("SubtitleFolder", f.dir.path());
        auto expected = k.picked ? std::optional<std::string>(f.dir.file(*k.picked)) : std::nullopt;
        EXPECT_EQ(c.findEpisodeSubtitle(k.episode), expected)
            << testing::PrintToString(k.names) << " episode " << k.episode;
    }
}

TEST(FindEpisodeSubtitle, FolderUnsetMissingOrEmptyFindsNothing) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    EXPECT_EQ(c.findEpisodeSubtitle(5), std::nullopt);
    tp.defaults.setString("SubtitleFolder", "");
    EXPECT_EQ(c.findEpisodeSubtitle(5), std::nullopt);
    tp.defaults.setString("SubtitleFolder", "/no/such/folder/anywhere");
    EXPECT_EQ(c.findEpisodeSubtitle(5), std::nullopt);
}

TEST(MaybeAutoPick, LoadsTheEpisodeOncePerTrack) {
    Folder f({"Show.S01E05.srt", "Show.S01E06.srt"});
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    tp.defaults.setString("SubtitleFolder", f.dir.path());

    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.subPath, f.dir.file("Show.S01E05.srt"));
    EXPECT_EQ(c.lastTrack, "Episode 5");
    EXPECT_EQ(status(c), "Loaded Show.S01E05.srt \u00b7 1 cues");

    // Same file again: no reload, no hint.
    c.offset = 3;
    c.lastTrack.reset();
    c.showHint("kept");
    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.offset, 3);
    EXPECT_EQ(status(c), "kept");

    c.maybeAutoPick("Episode 6");
    EXPECT_EQ(c.subPath, f.dir.file("Show.S01E06.srt"));
    EXPECT_EQ(c.offset, 0);
}

TEST(MaybeAutoPick, MissesAreTriedOnceAndReportedOnlyWithoutCues) {
    Folder f({});
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    tp.defaults.setString("SubtitleFolder", f.dir.path());

    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(status(c),
              "No subtitle found for \u201cEpisode 5\u201d \u2014 press O to choose one");

    // The file appears, but the same track is not tried again...
    f.dir.write("Show.S01E05.srt", kCue);
    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.subPath, std::nullopt);
    // ...until auto-pick is re-enabled.
    c.menuAutoPick();
    EXPECT_EQ(status(c), "Episode auto-pick re-enabled");
    EXPECT_EQ(c.lastTrack, std::nullopt);
    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.subPath, f.dir.file("Show.S01E05.srt"));

    // With cues loaded a miss is silent and the subtitles stay.
    c.showHint("kept");
    c.maybeAutoPick("Episode 9");
    EXPECT_EQ(status(c), "kept");
    EXPECT_EQ(c.cues.size(), 1u);

    // No digits, digits that do not convert, an empty track: silent, and noted.
    for (const char* track : {"Trailer", "Episode \u0665", "Ep 99999999999999999999", ""}) {
        c.cues.clear();
        c.maybeAutoPick(track);
        EXPECT_EQ(status(c), "kept") << track;
        EXPECT_EQ(c.lastTrack, track);
    }
}

TEST(MaybeAutoPick, AFileWithoutCuesIsAMiss) {
    Folder f({"Show.S01E05.srt"});
    f.dir.write("Show.S01E06.srt", "<html><body>not subtitles</body></html>\n");
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    tp.defaults.setString("SubtitleFolder", f.dir.path());

    // Nothing loaded: reported as a miss.
    c.maybeAutoPick("Episode 6");
    EXPECT_EQ(status(c),
              "No subtitle found for \u201cEpisode 6\u201d \u2014 press O to choose one");
    EXPECT_EQ(c.subPath, std::nullopt);

    // With cues loaded: silent, and the working file stays.
    c.maybeAutoPick("Episode 5");
    c.offset = 1.5;
    c.showHint("kept");
    c.maybeAutoPick("Episode 6");
    EXPECT_EQ(status(c), "kept");
    EXPECT_EQ(c.subPath, f.dir.file("Show.S01E05.srt"));
    EXPECT_EQ(c.cues.size(), 1u);
    EXPECT_EQ(c.offset, 1.5);
}

TEST(MaybeAutoPick, OffOnlyNotesTheTrackUntilReEnabled) {
    Folder f({"Show.S01E05.srt", "Start.srt"});
    TestPlatform tp;
    Controller c(tp.platform(), f.dir.file("Start.srt"));
    ASSERT_FALSE(c.autoPick);
    tp.defaults.setString("SubtitleFolder", f.dir.path());
    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.lastTrack, "Episode 5");
    EXPECT_EQ(c.subPath, f.dir.file("Start.srt"));
    c.menuAutoPick();
    EXPECT_TRUE(c.autoPick);
    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.subPath, f.dir.file("Show.S01E05.srt"));
}

TEST(ApplySubtitleFolder, StoresTheFolderAndSearchesAgain) {
    Folder f({"Show.S01E05.srt"});
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.maybeAutoPick("Episode 5"); // no folder yet
    EXPECT_EQ(c.subPath, std::nullopt);
    c.autoPick = false;
    c.applySubtitleFolder(f.dir.path() + "/");
    EXPECT_FALSE(c.autoPick);
    EXPECT_EQ(tp.defaults.stringForKey("SubtitleFolder"), f.dir.path() + "/");
    EXPECT_EQ(c.lastTrack, std::nullopt);
    EXPECT_EQ(status(c),
              "Subtitle folder set: " + std::filesystem::path(f.dir.path()).filename().string());
    c.autoPick = true;
    c.maybeAutoPick("Episode 5");
    EXPECT_EQ(c.subPath, f.dir.file("Show.S01E05.srt"));
}

} // namespace
} // namespace caplumina
