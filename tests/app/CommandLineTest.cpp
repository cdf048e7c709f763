// The command line's rules, and what the running program does with a later
// start's request.

#include "core/CommandLine.h"

#include "core/Controller.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>
#include <set>

namespace caplumina {
namespace {

// Every row goes through parseCommandLine with "/work" as the current folder. A file that is not
// found still means a normal start with exit code 0, no path and one line of error text, whereas
// help and version requests end without starting, even after a valid path.
TEST(CommandLine, DecidesWhatALaunchDoes) {
    const std::set<std::string> files{"/subs/a.srt", "/work/b.srt", "-x.srt", "/work/-x.srt"};
    // Stands in for the disk. A relative name is looked up under "/work/", so "b.srt" and
    // "/work/b.srt" give the same answer, whichever form the parser asks about.
    auto exists = [&](const std::string& p) {
        return files.count(p.starts_with('/') ? p : "/work/" + p) != 0;
    };
    struct Case {
        std::vector<std::string> args;
        bool start;
        int exitCode;
        std::optional<std::string> path;
        std::string errors;
        std::string outputStart;
    } cases[] = {
        {{"caplumina"}, true, 0, std::nullopt, "", ""},
        {{"caplumina", "/subs/a.srt"}, true, 0, "/subs/a.srt", "", ""},
        {{"caplumina", "b.srt"}, true, 0, "/work/b.srt", "", ""},
        {{"caplumina", "/gone.srt"},
         true,
         0,
         std::nullopt,
         "caplumina: no such file: /gone.srt\n",
         ""},
        {{"caplumina", ""}, true, 0, std::nullopt, "caplumina: no such file: \n", ""},
        {{"caplumina", "--help"}, false, 0, std::nullopt, "", "Usage: caplumina [SUBTITLE]\n"},
        {{"caplumina", "/subs/a.srt", "-h"}, false, 0, std::nullopt, "", "Usage: caplumina"},
        {{"caplumina", "--version"}, false, 0, std::nullopt, "", "caplumina 0.1\n"},
        {{"caplumina", "--", "-x.srt"}, true, 0, "/work/-x.srt", "", ""},
        {{"caplumina", "--", "--help"},
         true,
         0,
         std::nullopt,
         "caplumina: no such file: --help\n",
         ""},
        {{"caplumina", "-"}, true, 0, std::nullopt, "caplumina: no such file: -\n", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.back());
        const LaunchCommand c = parseCommandLine(k.args, "/work", exists);
        EXPECT_EQ(c.start, k.start);
        EXPECT_EQ(c.exitCode, k.exitCode);
        EXPECT_EQ(c.subtitlePath, k.path);
        EXPECT_EQ(c.errors, k.errors);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test, and an empty outputStart accepts whatever was printed.
        EXPECT_EQ(c.output.rfind(k.outputStart, 0), 0u) << c.output;
    }
}

// The file check says yes to every name, so a refusal here can come only from the arguments
// themselves and not from a missing file.
TEST(CommandLine, RefusesUnknownOptionsAndASecondFile) {
    auto exists = [](const std::string&) { return true; };
    for (const auto& args : {std::vector<std::string>{"caplumina", "--verbose"},
                             std::vector<std::string>{"caplumina", "a.srt", "b.srt"}}) {
        const LaunchCommand c = parseCommandLine(args, "/work", exists);
        EXPECT_FALSE(c.start);
        EXPECT_EQ(c.exitCode, 2);
        EXPECT_TRUE(c.output.empty());
        EXPECT_EQ(c.errors.rfind("caplumina: ", 0), 0u);
        EXPECT_NE(c.errors.find("Usage: caplumina"), std::string::npos);
    }
    // The first line of the message is 37 characters long, counting its newline, so the cut leaves
    // out the usage text after it.
    EXPECT_EQ(parseCommandLine({"caplumina", "--verbose"}, "/", exists).errors.substr(0, 37),
              "caplumina: unknown option: --verbose\n");
}

TEST(AnotherStart, APathIsAManualChoiceAndNoPathBringsTheStripForward) {
    test::TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    // Cleared first so that the true expected at the end must have been set by a request and
    // cannot be a starting value.
    c.autoPick = false;
    // Building the controller may already have raised the panel, so the test compares against this
    // count, and each of the two requests must add exactly one.
    const int fronts = tp.panel().orderFronts;
    c.openFromAnotherStart(std::nullopt);
    EXPECT_EQ(tp.panel().orderFronts, fronts + 1);
    EXPECT_EQ(c.statusLabel->text(),
              "Caplumina is already running \u2014 right-click here for its menu");
    EXPECT_FALSE(c.subPath);

    c.openFromAnotherStart("/nowhere/Show S01E02.srt");
    EXPECT_EQ(tp.panel().orderFronts, fronts + 2);
    EXPECT_TRUE(c.autoPick); // as for any file chosen by hand
    EXPECT_EQ(tp.log.lines.back(), "Caplumina: another start handed over /nowhere/Show S01E02.srt");
}

} // namespace
} // namespace caplumina
