// Where the single-instance socket lives: a folder of this user only, one
// socket per session, and a folder that is not safe refused.

#include "platform/qt/QtSingleInstance.h"
#include "subtitles/TempDir.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina {
namespace {

// Checks where the single-instance socket is placed, by steering the environment that the lookup
// depends on and looking at the folders it makes. The constructor saves four variables and sets
// three of them to known values, with a temporary folder as the runtime folder; the tests then
// change them further, ask for paths and compare. The environment belongs to the whole process, so
// the destructor puts the saved values back for whatever runs next.
struct SocketFolder : ::testing::Test {
    SocketFolder() {
        for (const char* name :
             {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_CACHE_HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty string, so that
            // the destructor unsets it again. The text is copied because a later setenv may
            // invalidate what getenv returned.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus", 1);
        ::setenv("DISPLAY", ":5", 1);
    }
    ~SocketFolder() override {
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    static mode_t modeOf(const std::string& path) {
        // lstat describes a link itself, not its target. If it fails, st stays zeroed and the mode
        // reads 0, which cannot pass for 0700.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    test::TempDir runtime;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SocketFolder, APrivateFolderAndOneSocketPerSession) {
    QString error;
    const QString path = QtSingleInstance::socketPath(error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    EXPECT_TRUE(path.startsWith(QString::fromStdString(runtime.path() + "/caplumina/instance-")));
    EXPECT_EQ(modeOf(runtime.path() + "/caplumina"), 0700u);
    EXPECT_EQ(QtSingleInstance::socketPath(error), path); // the same session, the same socket

    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/other-bus", 1);
    EXPECT_NE(QtSingleInstance::socketPath(error), path);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus", 1);
    ::setenv("DISPLAY", ":6", 1);
    // The bus address is back at its first value here, so the display alone must account for the
    // new path.
    EXPECT_NE(QtSingleInstance::socketPath(error), path);
}

TEST_F(SocketFolder, AFolderOpenToOthersIsClosedAndALinkIsRefused) {
    const std::string folder = runtime.path() + "/caplumina";
    // mkdir's mode is narrowed by the umask (0777 under 022 becomes 0755), so chmod then opens the
    // folder fully.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ::chmod(folder.c_str(), 0777);
    QString error;
    EXPECT_FALSE(QtSingleInstance::socketPath(error).isEmpty()) << error.toStdString();
    EXPECT_EQ(modeOf(folder), 0700u);

    ::rmdir(folder.c_str());
    test::TempDir elsewhere;
    // This fails if rmdir left the folder in place, so it also checks that asking for a path put
    // nothing in it.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), folder.c_str()), 0);
    error.clear();
    EXPECT_TRUE(QtSingleInstance::socketPath(error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("is not a folder of this user")))
        << error.toStdString();
}

TEST_F(SocketFolder, WithoutARuntimeFolderARefusedTmpFolderGivesWayToTheCacheFolder) {
    ::unsetenv("XDG_RUNTIME_DIR");
    test::TempDir home;
    ::setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    const std::vector<QByteArray> folders = QtSingleInstance::socketFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "/tmp/caplumina-" + QByteArray::number(::getuid()));
    EXPECT_EQ(folders[1], QByteArray::fromStdString(home.path() + "/cache/caplumina"));
    ::unsetenv("XDG_CACHE_HOME");

    // Someone else's folder (here: a link to one) where the first would be.
    test::TempDir elsewhere;
    const std::string taken = runtime.path() + "/taken";
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), taken.c_str()), 0);
    // The test makes neither .cache nor the folder in it, so both must come from the call below.
    const QByteArray cache = QByteArray::fromStdString(home.path() + "/.cache/caplumina");
    QString error;
    const QString path =
        QtSingleInstance::socketPathIn({QByteArray::fromStdString(taken), cache}, error);
    EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(cache + "/instance-")))
        << path.toStdString() << " " << error.toStdString();
    EXPECT_EQ(modeOf(cache.toStdString()), 0700u);

    error.clear();
    EXPECT_TRUE(
        QtSingleInstance::socketPathIn({QByteArray::fromStdString(taken)}, error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("is not a folder of this user")))
        << error.toStdString();
}

TEST_F(SocketFolder, APathTooLongToHandOverIsRefusedNotOpenedInASecondStrip) {
    // QCoreApplication keeps references to argc and argv, so both must outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QString error;
    const QString socket = QtSingleInstance::socketPath(error);
    ASSERT_FALSE(socket.isEmpty()) << error.toStdString();
    QtSingleInstance running(socket);
    ASSERT_EQ(running.claim(std::nullopt, error), QtSingleInstance::Role::Primary)
        << error.toStdString();
    QtSingleInstance later(socket);
    error.clear();
    // The first instance is still alive and holds the socket; the path handed over is 1 + 40000 +
    // 4 = 40005 characters long.
    EXPECT_EQ(later.claim("/" + std::string(40000, 'x') + ".srt", error, 2000),
              QtSingleInstance::Role::Refused);
    EXPECT_TRUE(error.contains(QStringLiteral("too long to hand over"))) << error.toStdString();
}

} // namespace
} // namespace caplumina
