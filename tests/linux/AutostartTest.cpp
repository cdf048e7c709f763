// Start at login through the XDG autostart folder, against a temporary config
// home: the entry is written whole, found, hidden by a desktop, and removed;
// XDG_CONFIG_HOME wins over HOME; the entry passes desktop-file-validate.

#include "platform/linux/XdgAutostart.h"
#include "subtitles/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace caplumina {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(XdgAutostart, WritesFindsAndRemovesTheEntry) {
    test::TempDir home;
    XdgAutostart a(home.path() + "/config", "/opt/My Apps/caplumina");
    EXPECT_EQ(a.entryPath(), home.path() + "/config/autostart/caplumina.desktop");
    EXPECT_TRUE(a.isAvailable());
    EXPECT_FALSE(a.isEnabled());

    std::string error;
    ASSERT_TRUE(a.setEnabled(true, error)) << error;
    EXPECT_TRUE(a.isEnabled());
    const std::string entry = readFile(a.entryPath());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\nName=Caplumina\n", 0), 0u);
    EXPECT_NE(entry.find("\nExec=\"/opt/My Apps/caplumina\"\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(a.entryPath() + ".new"));

    // Valid by the desktop's own tool, where it is installed.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
        const std::string cmd = "desktop-file-validate '" + a.entryPath() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << entry;
    }

    ASSERT_TRUE(a.setEnabled(true, error)); // again: the same entry
    EXPECT_EQ(readFile(a.entryPath()), entry);

    // A desktop that turns it off by hiding the entry.
    home.write("config/autostart/caplumina.desktop", entry + "Hidden=true\n");
    EXPECT_FALSE(a.isEnabled());

    ASSERT_TRUE(a.setEnabled(false, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(a.entryPath()));
    EXPECT_FALSE(a.isEnabled());
    ASSERT_TRUE(a.setEnabled(false, error)); // nothing to remove is fine
}

TEST(XdgAutostart, APlantedLinkIsNeverWrittenThrough) {
    test::TempDir home;
    const std::string victim = home.write("notes.txt", "the user's notes\n");
    XdgAutostart a(home.path() + "/config", "/usr/bin/caplumina");
    std::filesystem::create_directories(home.path() + "/config/autostart");
    // Links at the names an older version wrote through, and where a guess of
    // a temporary name could point.
    for (const char* name : {"caplumina.desktop.new", ".caplumina-entry-XXXXXX"})
        std::filesystem::create_symlink(victim, home.path() + "/config/autostart/" + name);
    std::string error;
    ASSERT_TRUE(a.setEnabled(true, error)) << error;
    EXPECT_EQ(readFile(victim), "the user's notes\n");
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(std::filesystem::is_symlink(a.entryPath()));
    EXPECT_EQ(std::filesystem::status(a.entryPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // Nothing of the write is left beside the entry but the planted links.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(home.path() + "/config/autostart"))
        ++entries;
    EXPECT_EQ(entries, 3u);
}

TEST(XdgAutostart, AFolderThatCannotBeWrittenIsReported) {
    test::TempDir home;
    home.write("config", "a file where the folder should be");
    XdgAutostart a(home.path() + "/config", "/usr/bin/caplumina");
    std::string error;
    EXPECT_FALSE(a.setEnabled(true, error));
    EXPECT_NE(error.find(home.path() + "/config/autostart"), std::string::npos) << error;
    EXPECT_FALSE(a.isEnabled());
}

TEST(XdgAutostart, ExecArgumentsAreQuotedAndEscaped) {
    struct Case {
        const char *path, *exec;
    } cases[] = {
        {"/usr/bin/caplumina", R"("/usr/bin/caplumina")"},
        {"/a b/c", R"("/a b/c")"},
        {"/a\"b", R"("/a\\"b")"},
        {"/a$b`c", R"("/a\\$b\\`c")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
        {"/a\nb", R"("/a\nb")"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(XdgAutostart::execArgument(k.path), k.exec) << k.path;
}

TEST(XdgAutostart, ConfigHomeFromTheEnvironment) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string config = savedConfig ? savedConfig : "", home = savedHome ? savedHome : "";
    struct Case {
        const char *config, *home, *expected;
    } cases[] = {
        {"/tmp/cfg", "/home/u", "/tmp/cfg"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/cfg", "/home/u", "/home/u/.config"}, // only absolute paths count
        {nullptr, "/home/u", "/home/u/.config"},
        {nullptr, nullptr, ""},
    };
    for (const Case& k : cases) {
        k.config ? ::setenv("XDG_CONFIG_HOME", k.config, 1) : ::unsetenv("XDG_CONFIG_HOME");
        k.home ? ::setenv("HOME", k.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(XdgAutostart::configHomeFromEnvironment(), k.expected);
    }
    savedConfig ? ::setenv("XDG_CONFIG_HOME", config.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
    EXPECT_FALSE(XdgAutostart("", "/usr/bin/caplumina").isAvailable());
}

} // namespace
} // namespace caplumina
