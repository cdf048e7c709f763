// A mapped subtitle file that another program cuts short while it is read:
// the lost pages read as zeros instead of ending the process, the load that
// read them fails, and every other SIGBUS still reaches the handler that was
// there before the guard.

#include "TempDir.h"
#include "subtitles/FileBytes.h"
#include "subtitles/MappingGuard.h"
#include "subtitles/SRTParser.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace caplumina {
namespace {

// SubRip text of at least `size` bytes, none of them zero.
std::string subripOf(std::size_t size) {
    std::string srt;
    for (int i = 1; srt.size() < size; ++i)
        srt += std::to_string(i) + "\n00:00:01,000 --> 00:00:02,000\nLine number " +
               std::to_string(i) + "\n\n";
    return srt;
}

// Cuts the file to `size` bytes through a descriptor of its own, as another
// program would.
void cutFile(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Every byte read one by one, as the parser reads them.
std::size_t bytesUnlike(std::string_view read, std::string_view expected) {
    std::size_t unlike = 0;
    for (std::size_t i = 0; i < read.size(); ++i)
        unlike += read[i] != expected[i];
    return unlike;
}

TEST(MappedFileCut, TheLostPagesReadAsZerosAndTheBufferSaysSo) {
    const std::string bytes = subripOf(std::size_t{4} << 20);
    const struct {
        const char* name;
        std::size_t cutTo; // bytes left; the whole file for no cut
    } cases[] = {
        {"whole", bytes.size()},
        {"to nothing", 0},
        {"inside a page", (std::size_t{1} << 20) + 123},
        {"at a page boundary", std::size_t{2} << 20},
        {"by one byte", bytes.size() - 1}, // no page lost: the size tells
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("cut.srt", bytes);
        auto mapped = readFileBuffer(path);
        ASSERT_TRUE(mapped) << c.name;
        ASSERT_FALSE(mapped->writable()) << c.name << ": a file this big is mapped";
        if (c.cutTo < bytes.size())
            cutFile(path, static_cast<off_t>(c.cutTo));

        std::string expected = bytes;
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(c.cutTo), expected.end(), '\0');
        EXPECT_EQ(bytesUnlike(mapped->view(), expected), 0u) << c.name;
        EXPECT_EQ(mapped->changed(), c.cutTo < bytes.size()) << c.name;
        // Read again: the zero pages stay, nothing faults twice.
        EXPECT_EQ(bytesUnlike(mapped->view(), expected), 0u) << c.name;
    }
}

// Whichever way the parse reads the file (in place, converted from UTF-16,
// copied for the ASS reader's line ends), a file cut while it is read fails
// to load rather than giving the cues of what was left.
TEST(MappedFileCut, AFileCutWhileItIsParsedFailsToLoad) {
    const std::string srt = subripOf(std::size_t{3} << 20);
    std::string utf16 = "\xFF\xFE";
    for (char ch : srt)
        utf16 += std::string{ch, '\0'};
    std::string ass = "[Script Info]\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Text\r\n";
    while (ass.size() < (std::size_t{1} << 20))
        ass += "Dialogue: 0,0:00:01.00,0:00:02.50,Default,Hi there\r\n";
    const struct {
        const char* name;
        const std::string& bytes;
        std::size_t cutTo;
    } cases[] = {
        {"cut.srt", srt, 0},
        {"cut.srt", srt, srt.size() / 2 + 1},
        {"cut.srt", srt, srt.size() - 1},
        {"cut16.srt", utf16, utf16.size() / 2},
        {"cut.ass", ass, 4096 * 5},
    };
    test::TempDir dir;
    const ParseFailure changed{FileReadError(FileReadError::Refusal::changedWhileRead, "")};
    for (const auto& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        ASSERT_TRUE(SRTParser::parse(path)) << c.name << ": the whole file parses";
        auto mapped = readFileBuffer(path);
        ASSERT_TRUE(mapped) << c.name;
        ASSERT_FALSE(mapped->writable()) << c.name;
        cutFile(path, static_cast<off_t>(c.cutTo));
        const ParseResult r = SRTParser::parseBuffer(std::move(mapped).value(), formatOfName(path));
        ASSERT_FALSE(r.hasValue()) << c.name << " cut to " << c.cutTo;
        EXPECT_EQ(r.error(), changed) << c.name;
    }
    EXPECT_EQ(localizedDescription(
                  ParseFailure{FileReadError(FileReadError::Refusal::changedWhileRead, "cut.srt")}),
              "cut.srt changed while it was read");
}

// An unguarded mapping is never handed out: with every guard in use, a big
// file is read into memory instead, and mapped again once a guard is free.
TEST(MappedFileCut, WithEveryGuardInUseFilesAreRead) {
    const std::string bytes = subripOf(300 * 1024);
    test::TempDir dir;
    const std::string path = dir.write("big.srt", bytes);
    std::vector<ByteBuffer> held;
    for (int i = 0; i < mapping_guard::kSlots; ++i) {
        auto b = readFileBuffer(path);
        ASSERT_TRUE(b);
        ASSERT_FALSE(b->writable()) << "mapping " << i;
        held.push_back(std::move(b).value());
    }
    auto read = readFileBuffer(path);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->writable());
    EXPECT_EQ(read->view(), bytes);

    held.pop_back();
    auto again = readFileBuffer(path);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->writable());
    EXPECT_EQ(again->view(), bytes);
}

// What the handler before the guard gets; each ends the child process with
// its own code.
enum Exit { kFaultAtExpectedAddress = 42, kFaultElsewhere = 43, kSignal = 44 };
const void* volatile expectedAddress = nullptr;

void withInfo(int, siginfo_t* info, void*) {
    std::_Exit(info->si_addr == expectedAddress ? kFaultAtExpectedAddress : kFaultElsewhere);
}
void plain(int) {
    std::_Exit(kSignal);
}

// `asFound`: whatever the process had, the default action or a sanitizer's handler.
enum class Before { infoHandler, plainHandler, defaultAction, asFound };
enum class Trigger { faultOutsideGuard, raised };

// In the child: sets the SIGBUS action the guard finds, shows the guard at
// work on a cut mapped file, then raises SIGBUS in a way the guard must pass on.
[[noreturn]] void passOnFrom(Before before, Trigger trigger) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (before == Before::infoHandler) {
        action.sa_sigaction = withInfo;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = before == Before::plainHandler ? plain : SIG_DFL;
    }
    if (before != Before::asFound && ::sigaction(SIGBUS, &action, nullptr) != 0)
        std::_Exit(2);

    test::TempDir dir;
    const std::string bytes = subripOf(std::size_t{1} << 20);
    const std::string guarded = dir.write("guarded.srt", bytes);
    auto mapped = readFileBuffer(guarded);
    if (!mapped || mapped->writable())
        std::_Exit(3);
    cutFile(guarded, 0);
    if (bytesUnlike(mapped->view(), std::string(bytes.size(), '\0')) != 0 || !mapped->changed())
        std::_Exit(4);

    if (trigger == Trigger::raised) {
        ::raise(SIGBUS);
        std::_Exit(5); // the default action ends the process before this
    }
    // A mapping of the test's own, not guarded, read past the file's new end.
    const std::string other = dir.write("other.bin", bytes);
    const int fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    void* p = ::mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0);
    if (fd < 0 || p == MAP_FAILED)
        std::_Exit(6);
    cutFile(other, 0);
    const volatile char* byte = static_cast<const char*>(p) + 8192 + 17;
    expectedAddress = const_cast<const char*>(byte);
    (void)*byte;
    std::_Exit(7);
}

TEST(MappedFileCut, AnyOtherSigbusReachesTheHandlerBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, the guard not yet installed
    const struct {
        const char* name;
        Before before;
        Trigger trigger;
        testing::ExitedWithCode exited;
    } handled[] = {
        {"fault, info handler", Before::infoHandler, Trigger::faultOutsideGuard,
         testing::ExitedWithCode(kFaultAtExpectedAddress)},
        {"fault, plain handler", Before::plainHandler, Trigger::faultOutsideGuard,
         testing::ExitedWithCode(kSignal)},
        {"raised, plain handler", Before::plainHandler, Trigger::raised,
         testing::ExitedWithCode(kSignal)},
    };
    for (const auto& c : handled)
        EXPECT_EXIT(passOnFrom(c.before, c.trigger), c.exited, "") << c.name;
    // With no handler before, the signal ends the process as it would have.
    for (Trigger t : {Trigger::faultOutsideGuard, Trigger::raised})
        EXPECT_EXIT(passOnFrom(Before::defaultAction, t), testing::KilledBySignal(SIGBUS), "");
    // Under a sanitizer its own handler reports the fault and exits with its
    // code: 1 for AddressSanitizer, 66 for ThreadSanitizer.
    const auto endedByTheFault = [](int status) {
        return WIFSIGNALED(status)
                   ? WTERMSIG(status) == SIGBUS
                   : WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 66);
    };
    EXPECT_EXIT(passOnFrom(Before::asFound, Trigger::faultOutsideGuard), endedByTheFault, "");
}

} // namespace
} // namespace caplumina
