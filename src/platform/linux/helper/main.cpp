// caplumina-nowplaying: prints the now-playing JSON lines of an MPRIS player.
//
//   caplumina-nowplaying stream [--player IDENTITY]
//
// IDENTITY names the player ("mpv", "vlc", "firefox"); empty or "*" follows
// whichever player is playing. Runs until its parent ends or stdout closes.

#include "NowPlayingStream.h"
#include "platform/linux/MprisPlayerChoice.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace caplumina::mpris;
    std::string setting;
    bool stream = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "stream") == 0)
            stream = true;
        else if (std::strcmp(argv[i], "--player") == 0 && i + 1 < argc)
            setting = argv[++i];
        else {
            std::fprintf(stderr, "usage: caplumina-nowplaying stream [--player IDENTITY]\n");
            return 2;
        }
    }
    if (!stream) {
        std::fprintf(stderr, "usage: caplumina-nowplaying stream [--player IDENTITY]\n");
        return 2;
    }
    // End with the program that reads us, even when it is killed outright.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 0;
    // A reader that goes away makes the next write fail instead of killing us mid-line.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    NowPlayingStream nowPlaying(identityFromSetting(setting), stdout);
    if (!nowPlaying.start()) {
        std::fprintf(stderr, "caplumina-nowplaying: no session bus\n");
        return 1;
    }
    return app.exec();
}
