// The main of the tests that talk to the session bus: it runs the test
// program again under dbus-run-session, so that every test gets a private
// bus of its own and never touches the user's.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const char* onPrivateBus = std::getenv("CAPLUMINA_PRIVATE_BUS");
    if (onPrivateBus == nullptr || std::string(onPrivateBus) != "1") {
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        setenv("CAPLUMINA_PRIVATE_BUS", "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                                const_cast<char*>(self.c_str())};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        std::perror("cannot run dbus-run-session");
        return 1;
    }
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
