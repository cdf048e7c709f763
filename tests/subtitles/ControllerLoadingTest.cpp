// Loading a subtitle file into the controller, and the timing sidecar beside it.

#include "TempDir.h"
#include "core/Controller.h"
#include "core/StatusLine.h"
#include "platform/Views.h"
#include "support/Fakes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <sys/stat.h>
#include <utility>

namespace caplumina {
namespace {

using test::TempDir;
using test::TestPlatform;

// Each test drives a real Controller built on the fakes of TestPlatform, with subtitle files and
// sidecars in a temporary folder. loadSubtitle takes the file through subtitleReader and, if that
// yields cues, installs them together with the timing from the sidecar; a failed load changes only
// the status line. saveCalibration goes the other way, from offset and scale back to the sidecar,
// and several tests load again to close the circle. The two cues here stand in reverse order of
// time, so a test that expects 1 before 5 also shows that loading sorts them.
const char* kTwoCues = "1\n00:00:05,000 --> 00:00:06,000\nlater\n\n"
                       "2\n00:00:01,000 --> 00:00:02,000\nfirst\n";

std::string status(const Controller& c) {
    return c.statusLabel->text();
}

// Every field gets a value that differs from a fresh controller's before the load, so the checks
// can tell a field that was reset from one that was never touched.
TEST(LoadSubtitle, InstallsCuesResetsTimingAndRemembersTheFolder) {
    TempDir dir;
    std::string path = dir.write("Show.S01E02.srt", kTwoCues);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.offset = 4;
    c.scale = 1.5;
    c.curText = "old";
    c.lastShownT = 12;
    c.scaleIdx = 3;
    c.calPoints[1] = CalPoint{1, 2};
    c.lastTrack = "T";
    // Moves the clock on after construction, so the check of hintUntil shows that the three
    // seconds count from the load and not from the controller's start.
    tp.clock.now += 10;

    c.loadSubtitle(path);
    EXPECT_EQ(c.cues, (std::vector<Cue>{{1, 2, "first"}, {5, 6, "later"}}));
    EXPECT_EQ(c.starts, (std::vector<double>{1, 5}));
    EXPECT_EQ(c.subPath, path);
    // The text and time last shown belong to the old cues; clearing both makes the next display
    // start afresh from the new ones.
    EXPECT_EQ(c.curText, std::nullopt);
    EXPECT_EQ(c.lastShownT, std::nullopt);
    EXPECT_EQ(c.offset, 0);
    EXPECT_EQ(c.scale, 1.0);
    EXPECT_EQ(tp.defaults.stringForKey("SubtitleFolder"), dir.path());
    EXPECT_EQ(status(c), "Loaded Show.S01E02.srt \u00b7 2 cues");
    EXPECT_EQ(c.hintUntil, tp.clock.now + 3.0);
    // What a load leaves alone.
    EXPECT_EQ(c.scaleIdx, 3);
    EXPECT_EQ(c.calPoints.size(), 1u);
    EXPECT_EQ(c.lastTrack, "T");
    EXPECT_TRUE(c.autoPick);
}

TEST(LoadSubtitle, RestoresTimingFromTheSidecar) {
    struct Case {
        std::optional<std::string> sidecar;
        double offset, scale;
        std::string suffix;
    } cases[] = {
        {std::nullopt, 0, 1, ""},
        {R"({"offset":0,"scale":1})", 0, 1, ""},
        {R"({"offset":1.25,"scale":1.001})", 1.25, 1.001, " (restored offset +1.25s, rate 1.0010)"},
        {R"({"scale":1.001})", 0, 1.001, " (restored offset +0.00s, rate 1.0010)"},
        {R"({"offset":-0.5})", -0.5, 1, " (restored offset -0.50s, rate 1.0000)"},
        {R"({"offset":"1.5","scale":2})", 0, 1, ""},
        {R"({"offset":2,"note":"x"})", 0, 1, ""},
        {R"([0.5])", 0, 1, ""},
        {R"({"offset":2)", 0, 1, ""},
        {"", 0, 1, ""},
    };
    for (const auto& k : cases) {
        // A new folder and controller for each case, so that neither a sidecar nor timing from the
        // case before can leak in.
        TempDir dir;
        std::string path = dir.write("a.srt", kTwoCues);
        if (k.sidecar)
            dir.write("a.srt.sync.json", *k.sidecar);
        TestPlatform tp;
        Controller c(tp.platform(), std::nullopt);
        c.loadSubtitle(path);
        std::string label = k.sidecar.value_or("(none)");
        EXPECT_EQ(c.offset, k.offset) << label;
        EXPECT_EQ(c.scale, k.scale) << label;
        EXPECT_EQ(status(c), "Loaded a.srt \u00b7 2 cues" + k.suffix) << label;
    }
}

TEST(LoadSubtitle, FailedLoadKeepsTheEarlierFileAndTiming) {
    TempDir dir;
    std::string path = dir.write("a.srt", kTwoCues);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    c.offset = 2.5;
    c.scale = 1.01;
    // A copy, not a reference, since it must hold the state before the failed loads for
    // comparison.
    const auto cues = c.cues;

    struct Case {
        std::string path;
        int error;
    } cases[] = {{dir.file("missing.srt"), ENOENT}, {dir.path(), EISDIR}};
    for (const auto& k : cases) {
        c.loadSubtitle(k.path);
        EXPECT_EQ(status(c), std::string("Failed to load: ") + std::strerror(k.error));
        EXPECT_EQ(c.cues, cues);
        EXPECT_EQ(c.subPath, path);
        EXPECT_EQ(c.offset, 2.5);
        EXPECT_EQ(c.scale, 1.01);
        // The folder case gives this check its force: the parent of dir.path() is another folder,
        // so remembering it before the read succeeded would show here.
        EXPECT_EQ(tp.defaults.stringForKey("SubtitleFolder"), dir.path());
    }
}

// A pipe or a device as the subtitle file is refused at once with its name;
// as the sidecar it is ignored. Neither may block, nor read without end.
TEST(LoadSubtitle, OnlyRegularFilesLoadAndOnlyRegularSidecarsAreRead) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.srt");
    // Nobody opens the other end of this pipe, so a plain open for reading would wait for ever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero.srt");
    // The name is an ordinary one and the link leads to a device that never reports an end, so the
    // kind of file must be judged by the link's target.
    std::filesystem::create_symlink("/dev/zero", zero);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    for (const auto& [file, name] : {std::pair{fifo, "pipe.srt"}, std::pair{zero, "zero.srt"}}) {
        const std::string& path = file; // a lambda may not capture a structured binding in C++20
        EXPECT_TRUE(test::returnsWithoutWaitingOn(fifo, [&] { c.loadSubtitle(path); })) << name;
        EXPECT_EQ(status(c), std::string("Failed to load: ") + name + " is not a regular file");
        EXPECT_FALSE(c.subPath);
    }

    const std::string a = dir.write("a.srt", kTwoCues);
    const std::string b = dir.write("b.srt", kTwoCues);
    // The sidecar's name is the whole file name plus ".sync.json", so a.srt keeps its extension
    // and has a.srt.sync.json beside it.
    ASSERT_EQ(::mkfifo((a + ".sync.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", b + ".sync.json");
    for (const std::string& path : {a, b}) {
        EXPECT_TRUE(test::returnsWithoutWaitingOn(a + ".sync.json", [&] { c.loadSubtitle(path); }))
            << path;
        // The load succeeds with default timing: a sidecar of the wrong kind counts as none,
        // unlike a subtitle file of the wrong kind, which fails the load.
        EXPECT_EQ(status(c), "Loaded " + lastPathComponent(path) + " \u00b7 2 cues");
        EXPECT_EQ(c.offset, 0);
        EXPECT_EQ(c.scale, 1);
    }
}

// A big file is mapped; one that another program cuts short while the load
// reads it fails to load, and what was loaded before stays.
TEST(LoadSubtitle, AFileCutWhileItIsReadIsAFailedLoad) {
    TempDir dir;
    const std::string path = dir.write("a.srt", kTwoCues);
    std::string big;
    // One copy of kTwoCues has 77 bytes, so the loop stops after 13618 copies at 1048586 bytes,
    // just past 1 MiB. The size matters because a small file would not be mapped, and the case
    // under test would not arise.
    while (big.size() < (std::size_t{1} << 20))
        big += kTwoCues;
    const std::string cut = dir.write("big.srt", big);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    // The load's own steps, with the cut between the read and the parse.
    c.subtitleReader = [](const std::string& p, const ReadingLanguages&) {
        auto bytes = readFileBuffer(p);
        // A buffer that cannot be written is taken as the sign of a mapping. EXPECT is used
        // because ASSERT returns without a value, which a lambda returning SubtitleRead does not
        // allow.
        EXPECT_TRUE(bytes && !bytes->writable()) << "mapped";
        // Cutting the file leaves the mapping at its old length, and touching pages past the new
        // end raises SIGBUS. The parse that follows has to turn this into an error instead of
        // ending the process.
        EXPECT_EQ(::truncate(p.c_str(), 100), 0);
        return SubtitleRead{
            SRTParser::parseFile(std::move(bytes).value(), p), {}, std::nullopt, {}};
    };
    c.loadSubtitle(cut);
    EXPECT_EQ(status(c), "Failed to load: big.srt changed while it was read");
    EXPECT_EQ(c.subPath, path);
    EXPECT_EQ(c.cues.size(), 2u);
}

// A one-line Latvian file in Windows-1257 reads as Latvian for a user who
// reads Latvian, by the preference or by the locale; the load hands the
// reader the preference's languages first, then the locale's.
TEST(LoadSubtitle, TheUsersLanguagesReachTheReader) {
    TempDir dir;
    const std::string path = dir.write("lv.srt", "1\n00:00:01,000 --> 00:00:02,000\n"
                                                 "Piedod, ka kav\xE7ju.\n"); // "kavēju"
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    ASSERT_EQ(c.cues.size(), 1u);
    // Byte E7 is "ç" in Windows-1252 and "ē" in Windows-1257. Both readings are valid text, so
    // only the user's languages can decide between them.
    EXPECT_EQ(c.cues[0].text.str(), "Piedod, ka kav\u00E7ju."); // a Western reading

    // Replaced after the controller was built, and still effective: the languages are asked for at
    // each load, not kept from the start.
    tp.platform().systemLanguages = [] { return std::vector<std::string>{"lv_LV.UTF-8"}; };
    c.loadSubtitle(path);
    EXPECT_EQ(c.cues[0].text.str(), "Piedod, ka kav\u0113ju.");

    tp.defaults.setString("SubtitleLanguages", "ru,xx,lv");
    tp.platform().systemLanguages = [] { return std::vector<std::string>{"de-DE", "lv"}; };
    ReadingLanguages handed;
    c.subtitleReader = [&handed](const std::string& p, const ReadingLanguages& languages) {
        handed = languages;
        return readSubtitle(p, languages);
    };
    c.loadSubtitle(path);
    // The preference gives ru and lv, with the unknown xx dropped; the locale then adds de, cut
    // from de-DE, while its lv is already there and is not repeated. Order matters, as the
    // preference comes first.
    EXPECT_EQ(handed, (ReadingLanguages{"ru", "lv", "de"}));
    // Russian standing first does not force a Cyrillic reading; the text still comes out as
    // Latvian.
    EXPECT_EQ(c.cues[0].text.str(), "Piedod, ka kav\u0113ju.");
}

TEST(LoadSubtitle, RunningOutOfMemoryIsAFailedLoad) {
    TempDir dir;
    std::string path = dir.write("a.srt", kTwoCues);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    // The return type must be written out: the body only throws, so it would be deduced as void
    // and the lambda would not fit subtitleReader.
    c.subtitleReader = [](const std::string&, const ReadingLanguages&) -> SubtitleRead {
        throw std::bad_alloc();
    };
    c.loadSubtitle(dir.file("huge.srt"));
    EXPECT_EQ(status(c), std::string("Failed to load: ") + std::strerror(ENOMEM));
    EXPECT_EQ(c.subPath, path);
    EXPECT_EQ(c.cues.size(), 2u);
    // The flag must fall on the failure path as well, or the controller would seem to be loading
    // for good.
    EXPECT_FALSE(c.loading);
}

TEST(LoadSubtitle, AFileWithoutCuesFailsAndKeepsTheWorkingOne) {
    TempDir dir;
    std::string good = dir.write("good.srt", kTwoCues);
    std::string noise;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the shift by 16 takes bits 16 to 23, since the lowest
    // bits of such a generator repeat after a short period.
    unsigned state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 16);
    }
    // The last two come close to being subtitles: the page holds a time but no timing line, and
    // the timing line in notes.vtt belongs to a NOTE block, which WebVTT treats as a comment.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.srt", ""},
        {"broken.srt", noise},
        {"page.srt", "<!DOCTYPE html>\n<html><head><title>Subtitles</title></head>\n"
                     "<body><p>Download 00:00:01</p></body></html>\n"},
        {"notes.vtt", "WEBVTT\n\nNOTE\n01:02.000 --> 01:04.000\nnot for the viewer\n"},
    };
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(good);
    ASSERT_EQ(c.subPath, good);
    c.offset = 2.5;
    c.scale = 1.01;
    const auto cues = c.cues;
    for (const Case& k : cases) {
        const std::string path = dir.write(k.name, k.bytes);
        // Each refused file has a valid sidecar, so an offset still at 2.5 and not 9 shows that
        // timing is applied only once cues have been found.
        dir.write(std::string(k.name) + ".sync.json", R"({"offset":9})");
        c.loadSubtitle(path);
        EXPECT_EQ(status(c), std::string("Failed to load: no subtitles found in ") + k.name);
        EXPECT_EQ(c.cues, cues) << k.name;
        EXPECT_EQ(c.subPath, good) << k.name;
        EXPECT_EQ(c.offset, 2.5) << k.name;
        EXPECT_EQ(c.scale, 1.01) << k.name;
    }
}

// The file wins over memory: offset goes from 7 to the saved 1, and scale, which the sidecar
// lacks, returns to 1 and does not stay at 2.
TEST(LoadSubtitle, ReloadRereadsTheSidecar) {
    TempDir dir;
    std::string path = dir.write("a.vtt", "WEBVTT\n\n00:01:02.000 --> 00:01:04.000\nhi\n");
    dir.write("a.vtt.sync.json", R"({"offset":1})");
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    EXPECT_EQ(status(c), "Loaded a.vtt \u00b7 1 cues (restored offset +1.00s, rate 1.0000)");
    c.offset = 7;
    c.scale = 2;
    c.loadSubtitle(path);
    EXPECT_EQ(c.offset, 1);
    EXPECT_EQ(c.scale, 1);
}

TEST(LoadSubtitle, BareFileNameStoresAnEmptyFolder) {
    TempDir dir;
    dir.write("a.srt", kTwoCues);
    // The working folder is shared by the whole process, so other tests would feel a change left
    // behind. The member old is set before the constructor's body moves away, and as this object
    // is declared after dir, it is destroyed first and the process has left the folder by then.
    struct InFolder { // the working folder comes back whatever the test does
        std::filesystem::path old = std::filesystem::current_path();
        explicit InFolder(const std::string& p) { std::filesystem::current_path(p); }
        ~InFolder() { std::filesystem::current_path(old); }
    } in(dir.path());
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle("a.srt");
    EXPECT_EQ(tp.defaults.stringForKey("SubtitleFolder"), "");
    EXPECT_EQ(c.cues.size(), 2u);
}

TEST(SaveCalibration, WritesRoundedTimingBesideTheFile) {
    TempDir dir;
    std::string path = dir.write("a.srt", kTwoCues);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);

    c.lastShownT = 3;
    c.saveCalibration(); // no file loaded: nothing written
    // The shown time is cleared even when there is nothing to save to, so the display is refreshed
    // in either case.
    EXPECT_EQ(c.lastShownT, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path + ".sync.json"));

    c.loadSubtitle(path);
    const std::string before = status(c);
    c.saveCalibration(); // also with 0 and 1
    EXPECT_EQ(test::readFile(path + ".sync.json"), R"({"offset":0.0,"scale":1.0})");
    c.offset = 1.23456;
    c.scale = 1.0000004;
    c.lastShownT = 3;
    c.saveCalibration();
    EXPECT_EQ(c.lastShownT, std::nullopt);
    // The offset is rounded to three decimals, 1.23456 to 1.235, and a scale as near to 1 as
    // 1.0000004 is written as 1.0.
    EXPECT_EQ(test::readFile(path + ".sync.json"), R"({"offset":1.235,"scale":1.0})");
    EXPECT_EQ(status(c), before); // silent

    // The next load restores what was saved.
    c.loadSubtitle(path);
    // Memory held 1.23456 until this load, so the rounded value can only have come from the file.
    EXPECT_EQ(c.offset, 1.235);
    EXPECT_EQ(c.scale, 1.0);
}

TEST(SaveCalibration, ReadOnlySidecarStaysUntouchedAndTimingStaysInMemory) {
    TempDir dir;
    std::string path = dir.write("a.srt", kTwoCues);
    std::string side = dir.write("a.srt.sync.json", R"({"offset":0.5})");
    ::chmod(side.c_str(), 0444);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    c.offset = 9;
    c.saveCalibration();
    EXPECT_EQ(test::readFile(side), R"({"offset":0.5})");
    EXPECT_EQ(c.offset, 9);
}

TEST(SaveCalibration, LinkedSidecarIsNeverWrittenThrough) {
    TempDir dir, home;
    const std::string notes = home.write("notes.txt", "my notes");
    std::string path = dir.write("ok.srt", kTwoCues);
    std::filesystem::create_symlink(notes, path + ".sync.json");
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    // The linked text is no valid timing, so the load left the offset at 0 and this bump makes it
    // 0.5.
    c.bumpOffset(0.5);
    c.saveCalibration();
    EXPECT_EQ(test::readFile(notes), "my notes");
    // Both ends are checked: the notes keep their text, and the link itself has not been replaced
    // by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".sync.json"));
    EXPECT_EQ(c.offset, 0.5); // kept in memory for the rest of the run
}

TEST(SaveCalibration, ANameTooLongForATimingFileIsSaidOnce) {
    TempDir dir;
    // 246 bytes: with ".sync.json" the timing file's name would pass 255.
    const std::string name = std::string(242, 'n') + ".srt";
    const std::string path = dir.write(name, kTwoCues);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    c.loadSubtitle(path);
    c.bumpOffset(0.5);
    EXPECT_EQ(status(c), "Timing offset +0.5s");
    // The bump's own hint is shown first and the warning waits behind it. 3.5 seconds outlast a
    // hint of three, so the next tick brings the warning up.
    tp.clock.now += 3.5;
    c.tick();
    EXPECT_EQ(status(c), "timing cannot be saved beside this file: its name is too long");
    EXPECT_EQ(c.offset, 0.5); // it still applies for this run
    tp.clock.now += 3.5;
    c.bumpOffset(0.5);
    tp.clock.now += 3.5;
    c.tick();
    EXPECT_NE(status(c), "timing cannot be saved beside this file: its name is too long");
    EXPECT_FALSE(c.nextHint); // said once
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Only the subtitle file itself is left in the folder.
    EXPECT_EQ(entries, 1u); // no timing file, no temporary left
}

TEST(SaveCalibration, HugeRestoredValuesAreBroughtWithinSaneBounds) {
    TempDir dir;
    std::string path = dir.write("a.srt", kTwoCues);
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // An offset of 1.7e308 s would print 309 digits across the status line.
    dir.write("a.srt.sync.json", R"({"offset":1.7e308,"scale":1.5})");
    c.loadSubtitle(path);
    // Too large an offset is cut to 86400 seconds, one day, and the valid scale beside it is kept.
    EXPECT_EQ(c.offset, 86400);
    EXPECT_EQ(status(c), "Loaded a.srt \u00b7 2 cues (restored offset +86400.00s, rate 1.5000)");
    c.saveCalibration();
    EXPECT_EQ(test::readFile(path + ".sync.json"), R"({"offset":86400.0,"scale":1.5})");

    // A rate of 0 (or of -1e300) maps every moment to one time: not restored.
    for (const char* json : {R"({"offset":2,"scale":0})", R"({"offset":2,"scale":-1e300})"}) {
        dir.write("a.srt.sync.json", json);
        c.loadSubtitle(path);
        // A bad scale, in contrast, is not adjusted but discards the whole sidecar, so the usable
        // offset 2 goes with it.
        EXPECT_EQ(c.offset, 0) << json;
        EXPECT_EQ(c.scale, 1) << json;
        EXPECT_EQ(status(c), "Loaded a.srt \u00b7 2 cues") << json;
    }
    c.saveCalibration(); // the next save puts a usable file in its place
    EXPECT_EQ(test::readFile(path + ".sync.json"), R"({"offset":0.0,"scale":1.0})");
}

} // namespace
} // namespace caplumina
