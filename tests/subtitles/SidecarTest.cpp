// The timing sidecar's format, its atomic replacement, and path arithmetic.

#include "subtitles/Sidecar.h"

#include "TempDir.h"
#include "core/StatusLine.h"
#include "subtitles/PathRules.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina {
namespace {

using sidecar::Timing;

// Checks how a subtitle's timing correction becomes JSON, is read back and is saved beside the
// subtitle. The format tests run tables through readTiming and encodeTiming, then feed encoded
// text back to the reader to tie the two together. The replacement tests set up a scratch folder,
// call replaceFileAtomically and look at the contents, the file mode and, through namesIn,
// whatever else is left in the folder. A final table fixes the rules for splitting and joining
// paths.
TEST(SidecarFormat, StrictReading) {
    struct Case {
        const char* json;
        // None means the whole text is refused, not that one key is ignored: a string offset
        // beside a valid scale yields nothing. An absent key takes its neutral value, so {} reads
        // as offset 0 and scale 1, and an unknown key is skipped as long as its value is a number.
        std::optional<Timing> expected;
    } cases[] = {
        {R"({"offset":1.25,"scale":1.001})", Timing{1.25, 1.001}},
        {R"({"offset":0,"scale":1})", Timing{0, 1}},
        {R"({"scale":1.5})", Timing{0, 1.5}},
        {R"({"offset":-2})", Timing{-2, 1}},
        {R"({})", Timing{0, 1}},
        {R"({"offset":3,"extra":7,"scale":2})", Timing{3, 2}},
        {R"({"offset":1e2,"scale":1.5})", Timing{100, 1.5}},
        // Rates no video needs spoil the file; far offsets are kept within a day.
        {R"({"offset":1,"scale":0})", std::nullopt},
        {R"({"offset":1,"scale":-1})", std::nullopt},
        {R"({"scale":0.49})", std::nullopt},
        {R"({"scale":2.01})", std::nullopt},
        {R"({"scale":18446744073709551616})", std::nullopt},
        {R"({"scale":0.5})", Timing{0, 0.5}},
        {R"({"scale":2})", Timing{0, 2}},
        {R"({"offset":1e308})", Timing{86400, 1}},
        {R"({"offset":-1e308,"scale":1.0427})", Timing{-86400, 1.0427}},
        {R"( {"offset" : 1} )", Timing{1, 1}},
        {R"({"offset":"1.5","scale":2})", std::nullopt},
        {R"({"offset":1,"extra":"x"})", std::nullopt},
        {R"({"offset":true})", std::nullopt},
        {R"({"offset":null})", std::nullopt},
        {R"({"offset":[1]})", std::nullopt},
        {R"({"offset":{"v":1}})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {R"(1.5)", std::nullopt},
        {R"({"offset":1)", std::nullopt},
        {R"({"offset":1} x)", std::nullopt},
        {R"({"offset":1e400})", std::nullopt},
        {"", std::nullopt},
    };
    // Scale is checked while offset is clamped: 0.5 and 2 are accepted as the ends of the range
    // and 0.49 and 2.01 fail, yet an offset of 1e308 becomes 86400. Clamping needs a finite
    // number, so 1e400, which overflows a double, fails instead.
    for (const auto& c : cases)
        EXPECT_EQ(sidecar::readTiming(c.json), c.expected) << c.json;
}

// Offsets are rounded to three decimals and scales to six, with halves going away from zero:
// 0.0005 becomes 0.001 and -0.0015 becomes -0.002.
TEST(SidecarFormat, RoundingAndShortestOutput) {
    struct Case {
        Timing timing;
        std::optional<std::string> json;
    } cases[] = {
        {{1.23456, 1.0000004}, R"({"offset":1.235,"scale":1.0})"},
        {{0, 1}, R"({"offset":0.0,"scale":1.0})"},
        {{0.0005, 1.0000005}, R"({"offset":0.001,"scale":1.000001})"},
        {{-0.0015, 0.9999994}, R"({"offset":-0.002,"scale":0.999999})"},
        {{-2.5, 25.0 / 23.976}, R"({"offset":-2.5,"scale":1.042709})"},
        {{1e306, 1.7e308}, R"({"offset":1e+306,"scale":1.7e+308})"},
    };
    // The last row is too large to round by multiplying: 1e306 times 1000 overflows a double, so
    // the number must come out unrounded and not as an infinity.
    for (const auto& c : cases)
        EXPECT_EQ(sidecar::encodeTiming(c.timing), c.json) << c.timing.offset;
    // JSON has no spelling for infinity or NaN, so the encoder returns nothing.
    EXPECT_EQ(sidecar::encodeTiming({HUGE_VAL, 1}), std::nullopt);
    EXPECT_EQ(sidecar::encodeTiming({0, std::nan("")}), std::nullopt);
    // What is written reads back as written, within the bounds of a sane timing.
    auto usual = sidecar::encodeTiming({-2.5, 25.0 / 23.976});
    ASSERT_TRUE(usual);
    // 25 / 23.976 is about 1.0427094, so the value read back is the six-decimal 1.042709 and not
    // the quotient itself.
    EXPECT_EQ(sidecar::readTiming(*usual), (Timing{-2.5, 1.042709}));
    auto big = sidecar::encodeTiming({1e306, 1.7e308});
    ASSERT_TRUE(big);
    // The encoder applies no range limits, so it writes a scale that the reader then refuses. With
    // a sane scale the same offset is merely clamped, as the next check shows.
    EXPECT_EQ(sidecar::readTiming(*big), std::nullopt);
    EXPECT_EQ(sidecar::readTiming(*sidecar::encodeTiming({1e306, 1.1})), (Timing{86400, 1.1}));
    EXPECT_EQ(sidecar::pathFor("/x/Show.S01E02.srt"), "/x/Show.S01E02.srt.sync.json");
}

// Directory order is unspecified, hence the sort. Names starting with a dot are listed too, which
// is what lets the callers notice a forgotten temporary file.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SidecarReplace, WritesNewAndReplacesOldLeavingNoTemporaryFile) {
    test::TempDir dir;
    std::string p = dir.file("a.srt.sync.json");
    ASSERT_TRUE(sidecar::replaceFileAtomically(p, "first"));
    EXPECT_EQ(test::readFile(p), "first");
    ::chmod(p.c_str(), 0640);
    ASSERT_TRUE(sidecar::replaceFileAtomically(p, "second, longer"));
    EXPECT_EQ(test::readFile(p), "second, longer");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the user's permissions carry over
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.srt.sync.json"});
}

TEST(SidecarReplace, ReadOnlySidecarAndMissingFolderAreLeftAlone) {
    test::TempDir dir;
    std::string p = dir.write("a.srt.sync.json", "old");
    ::chmod(p.c_str(), 0444);
    // Renaming over a file needs write permission on the folder, not on the file, so the read-only
    // mode has to be honoured by an explicit check.
    EXPECT_FALSE(sidecar::replaceFileAtomically(p, "new"));
    EXPECT_EQ(test::readFile(p), "old");
    // Missing parent folders are not created; the listing below would show a new "no" entry.
    EXPECT_FALSE(sidecar::replaceFileAtomically(dir.file("no/such/folder.json"), "new"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.srt.sync.json"});
}

TEST(SidecarReplace, FailedWriteKeepsTheOldSidecarIntact) {
    test::TempDir dir;
    std::string p = dir.write("a.srt.sync.json", R"({"offset":1.5,"scale":1.0})");
    // A file-size limit makes the write fail part-way, as a full disk does.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tiny = old;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again. With SIGXFSZ ignored, exceeding the limit becomes a write error instead of ending the
    // process. The 26-byte text can get at most 4 bytes out, so a short write must not count as
    // success.
    tiny.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool replaced = sidecar::replaceFileAtomically(p, R"({"offset":2.5,"scale":1.0})");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are put back before the checks, since the test program's own
    // output to a file would also run into a 4-byte limit.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(test::readFile(p), R"({"offset":1.5,"scale":1.0})");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.srt.sync.json"});
}

// A link is never written through (a subtitle pack can ship one pointing at
// the user's notes), and nothing else that is not a regular file is replaced.
TEST(SidecarReplace, LinksAndOtherNonRegularSidecarsAreLeftAlone) {
    // The link targets live in a second folder, so a write that followed a link shows up there and
    // is not mistaken for a change beside the sidecar.
    test::TempDir dir, home;
    const std::string notes = home.write("notes.txt", "my notes");
    const std::string linked = dir.file("linked.srt.sync.json");
    ASSERT_EQ(::symlink(notes.c_str(), linked.c_str()), 0);
    const std::string dangling = dir.file("dangling.srt.sync.json");
    // The target does not exist: opening this link for creation would make new.txt, which is
    // checked for below.
    ASSERT_EQ(::symlink(home.file("new.txt").c_str(), dangling.c_str()), 0);
    const std::string fifo = dir.file("pipe.srt.sync.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.srt.sync.json");
    std::filesystem::create_directory(folder);

    for (const std::string& p : {linked, dangling, fifo, folder}) {
        // Starts as true so that a call that never assigns it fails the check. The helper joins
        // its thread before returning, so reading the value afterwards is no race.
        bool replaced = true;
        EXPECT_TRUE(test::returnsWithoutWaitingOn(fifo, [&] {
            replaced = sidecar::replaceFileAtomically(p, R"({"offset":0.5})");
        })) << p;
        EXPECT_FALSE(replaced) << p;
    }
    EXPECT_EQ(test::readFile(notes), "my notes");
    EXPECT_FALSE(std::filesystem::exists(home.file("new.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(namesIn(dir.path()).size(), 4u); // no temporary file left
}

TEST(SidecarReplace, StaleTemporariesOfKilledSavesGoAtTheNextSave) {
    test::TempDir dir, other;
    // Sets access and modification time, so it must run after the file is written. Not following
    // links makes it age the link itself and leave the victim's times alone.
    const auto aged = [](const std::string& path) {
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}}; // 2001
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << path;
    };
    aged(dir.write(".caplumina-0123abcd", "{\"offset\":1.5,\"sc")); // killed midway
    aged(dir.write(".caplumina-deadbeef", ""));                     // killed at once
    dir.write(".caplumina-89abcdef", "{}");                         // a save running now
    aged(dir.write(".caplumina-0123ABCD", "{}"));                   // not our name
    aged(dir.write(".caplumina-0123abc", "{}"));                    // not our name
    aged(dir.write(".caplumina-cafebabe", std::string(5000, 'x'))); // too big to be ours
    aged(dir.write("notes.txt", "the user's"));
    const std::string victim = other.write("victim", "elsewhere");
    ASSERT_EQ(::symlink(victim.c_str(), (dir.path() + "/.caplumina-feedf00d").c_str()), 0);
    aged(dir.path() + "/.caplumina-feedf00d");
    // Name, age and size all fit a stale temporary here; the second hard link is what spares it.
    const std::string twoNames = dir.write(".caplumina-00000001", "{}");
    ASSERT_EQ(::link(twoNames.c_str(), (dir.path() + "/kept-link").c_str()), 0);
    aged(twoNames);

    EXPECT_TRUE(sidecar::replaceFileAtomically(dir.file("a.srt.sync.json"), "{}"));
    std::vector<std::string> left = namesIn(dir.path());
    std::sort(left.begin(), left.end());
    // Just two entries are gone, 0123abcd and deadbeef: regular files with one link, old, small,
    // and named with eight lowercase hex digits.
    EXPECT_EQ(left, (std::vector<std::string>{".caplumina-00000001", ".caplumina-0123ABCD",
                                              ".caplumina-0123abc", ".caplumina-89abcdef",
                                              ".caplumina-cafebabe", ".caplumina-feedf00d",
                                              "a.srt.sync.json", "kept-link", "notes.txt"}));
    EXPECT_EQ(test::readFile(victim), "elsewhere");
}

// The temporary name is short and of fixed length: every subtitle name whose
// sidecar name fits in the folder keeps its timing.
TEST(SidecarReplace, LongestNamesKeepTheirTiming) {
    std::string cjk;
    for (int i = 0; i < 80; ++i)
        cjk += "\u5b57"; // three bytes each
    // The sidecar suffix adds 10 bytes, so 245 gives exactly 255, the usual limit for one name.
    // The other name has 80 * 3 + 4 = 244 bytes and reaches 254. A temporary name made by
    // lengthening the sidecar's would not fit.
    for (const std::string& name : {std::string(245, 'n'), cjk + ".srt"}) {
        test::TempDir dir;
        const std::string side = sidecar::pathFor(dir.file(name));
        ASSERT_LE(lastPathComponent(side).size(), 255u);
        EXPECT_TRUE(sidecar::replaceFileAtomically(side, "1")) << name.size();
        EXPECT_TRUE(sidecar::replaceFileAtomically(side, "2")) << name.size();
        EXPECT_EQ(test::readFile(side), "2");
        EXPECT_EQ(namesIn(dir.path()).size(), 1u);
    }
}

TEST(SidecarReplace, ReplacementKeepsModeAndOwner) {
    test::TempDir dir;
    const std::string p = dir.write("a.srt.sync.json", "old");
    ASSERT_EQ(::chmod(p.c_str(), 0604), 0);
    // Giving a file away takes privilege; without it the owner is this user anyway.
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        // The ids need no matching account, as chown takes plain numbers.
        ASSERT_EQ(::chown(p.c_str(), 4321, 4321), 0);
    }
    ASSERT_TRUE(sidecar::replaceFileAtomically(p, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The wider mask also covers the set-id and sticky bits, which must not appear on the new
    // file.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_uid, privileged ? 4321u : ::geteuid());
    if (privileged) {
        EXPECT_EQ(st.st_gid, 4321u);
    }
}

TEST(PathRules, Table) {
    // Trailing and doubled slashes count as one separator. The root is its own folder and last
    // part, and a bare relative name has an empty folder.
    struct Case {
        const char* path;
        const char* folder;
        const char* last;
    } cases[] = {
        {"a.srt", "", "a.srt"},
        {"/a.srt", "/", "a.srt"},
        {"/x/y/a.srt", "/x/y", "a.srt"},
        {"/x/y/", "/x", "y"},
        {"/x/y//", "/x", "y"},
        {"/x//y", "/x", "y"},
        {"/", "/", "/"},
        {"", "", ""},
        {"x/", "", "x"},
        {"a/b", "a", "b"},
        {"//a", "/", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path::deletingLastPathComponent(c.path), c.folder) << c.path;
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    }
    EXPECT_EQ(path::appendingPathComponent("/x", "a.srt"), "/x/a.srt");
    EXPECT_EQ(path::appendingPathComponent("/x/", "a.srt"), "/x/a.srt");
    EXPECT_EQ(path::appendingPathComponent("/", "a.srt"), "/a.srt");
    // An empty folder adds no slash, so splitting "a.srt" and joining it again does not turn it
    // into an absolute path.
    EXPECT_EQ(path::appendingPathComponent("", "a.srt"), "a.srt");
}

} // namespace
} // namespace caplumina
