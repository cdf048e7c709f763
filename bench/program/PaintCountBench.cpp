// Where the main thread paints: the real Qt platform and controller on the
// display given (run it under Xvfb), following a player that plays from the
// start, or idle on the wordmark, for SECONDS. Prints, per widget class, the
// paint events a second, the time each took and the area painted, and the
// window updates (each a paint pass plus a flush to the display) a second.
//
//   paint_count_bench follow|idle SECONDS [SUBTITLE]

#include "core/Controller.h"
#include "platform/LoginItem.h"
#include "platform/PlayerDirectory.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtPlatform.h"
#include "sync/SyncSource.h"
#include "ui/PlatformTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace caplumina;

class PlayingSource final : public SyncSource {
public:
    explicit PlayingSource(bool playing) : playing_(playing) {}
    void start() override {}
    void cancel() override {}
    SyncSnapshot snapshot() override {
        if (!playing_)
            return {std::nullopt, false, "", "Nothing is playing", true, false};
        return {clock_.uptime() - start_, true, "Episode 2", "", false, false};
    }

private:
    bool playing_;
    SystemClock clock_;
    double start_ = clock_.uptime();
};

struct Tally {
    long count = 0;
    double ms = 0;
    double pixels = 0;
};

/// A widget by its class and size (the panel's views differ in size).
std::string name(QObject* o) {
    std::string n = o->metaObject()->className();
    if (n.rfind("caplumina::", 0) == 0)
        n = n.substr(11);
    if (auto* w = qobject_cast<QWidget*>(o))
        n.append(" ")
            .append(std::to_string(w->width()))
            .append("x")
            .append(std::to_string(w->height()));
    return n;
}

class CountingApp final : public QApplication {
public:
    using QApplication::QApplication;
    bool counting = false;
    std::map<std::string, Tally> paints;
    Tally updates;

    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (!counting || (type != QEvent::Paint && type != QEvent::UpdateRequest))
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const QRect r = type == QEvent::Paint ? static_cast<QPaintEvent*>(event)->rect() : QRect();
        const bool done = QApplication::notify(receiver, event);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        Tally& tally = type == QEvent::Paint ? paints[name(receiver)] : updates;
        ++tally.count;
        tally.ms += ms;
        tally.pixels += static_cast<double>(r.width()) * r.height();
        return done;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: paint_count_bench follow|idle SECONDS [SUBTITLE]\n");
        return 2;
    }
    const bool follow = std::string(argv[1]) == "follow";
    const double seconds = std::stod(argv[2]);
    std::optional<std::string> subtitle;
    if (argc > 3)
        subtitle = argv[3];
    CountingApp app(argc, argv);
    QTemporaryDir settings;
    NoPlayerChoice players;
    const PlatformTexts texts = linuxTexts(std::nullopt);
    NoLoginItem loginItem;
    QtPlatform platform(
        app, [follow] { return std::make_unique<PlayingSource>(follow); }, players, texts,
        loginItem, settings.filePath("Caplumina.conf"));
    Controller c(platform.platform(), subtitle);

    // Settle (first frames, the start hint), then count.
    QTimer::singleShot(4000, [&] { app.counting = true; });
    QTimer::singleShot(static_cast<int>(4000 + seconds * 1000), [&] { QApplication::quit(); });
    QApplication::exec();

    std::printf("%s, %.0f s: %.2f window updates a second, %.3f ms each\n", argv[1], seconds,
                static_cast<double>(app.updates.count) / seconds,
                app.updates.count ? app.updates.ms / static_cast<double>(app.updates.count) : 0);
    for (const auto& [name, t] : app.paints)
        std::printf("  %-26s %6.2f paints a second, %.3f ms and %.0f pixels each\n", name.c_str(),
                    static_cast<double>(t.count) / seconds, t.ms / static_cast<double>(t.count),
                    t.pixels / static_cast<double>(t.count));
    return 0;
}
