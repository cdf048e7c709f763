// A tiny MPRIS player for tests: it publishes org.mpris.MediaPlayer2.NAME on
// the session bus with PlaybackStatus, Position (advancing in real time while
// playing), Rate and Metadata, obeys Play, Pause, Seek and SetPosition, emits
// PropertiesChanged and Seeked like a real player, and offers test controls on
// org.caplumina.TestPlayer: SetTitle(s), ClearTrack(), Hang(i ms), SetRate(d),
// TruePosition() (x, microseconds, before the stepping).
//
//   fake-mpris-player --name mpv [--title T] [--url U] [--position SECONDS]
//                     [--playing] [--rate R] [--step SECONDS]
//                     [--no-player-interface] [--seeked-at-pause]
//                     [--fullscreen] [--no-fullscreen-property]
//
// With --step the reported position falls to whole steps of the playback
// (0.1, 0.5, 1: as browsers and VLC report it); a seek reports its target
// exactly until the next step.
//
// Prints "ready" on standard output once its name is on the bus.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QThread>
#include <QVariantMap>
#include <cstdio>

namespace {

class Player : public QObject {
    Q_OBJECT
public:
    bool playing = false;
    qlonglong baseUs = 0; // position at the anchor
    QElapsedTimer anchor;
    QString title;
    QString url;
    bool hasTrack = true;
    double rate = 1.0;
    qlonglong stepUs = 0;       // 0: reports the exact position
    bool seekedAtPause = false; // sends Seeked with the exact time at each play and pause

    qlonglong positionUs() const {
        return baseUs + (playing ? static_cast<qlonglong>(
                                       static_cast<double>(anchor.nsecsElapsed()) / 1000 * rate)
                                 : 0);
    }
    qlonglong reportedUs() const {
        const qlonglong truth = positionUs();
        if (stepUs <= 0)
            return truth;
        const qlonglong stepped = truth / stepUs * stepUs;
        if (seekedAtPause)
            return stepped; // Firefox: floored, the exact time only in Seeked
        return stepped < baseUs ? baseUs : stepped; // a seek's target until the next step
    }
    QVariantMap metadata() const {
        QVariantMap m;
        if (!hasTrack)
            return m;
        m["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath("/org/caplumina/track/1"));
        m["xesam:title"] = title;
        if (!url.isEmpty())
            m["xesam:url"] = url;
        m["mpris:length"] = qlonglong(3600) * 1000000;
        return m;
    }
    void setPlaying(bool p) {
        baseUs = positionUs();
        anchor.restart();
        playing = p;
        if (seekedAtPause) // as Firefox does
            seeked(baseUs);
        changed({{"PlaybackStatus", p ? "Playing" : "Paused"}});
    }
    void seeked(qlonglong us) {
        QDBusMessage s = QDBusMessage::createSignal("/org/mpris/MediaPlayer2",
                                                    "org.mpris.MediaPlayer2.Player", "Seeked");
        s << us;
        QDBusConnection::sessionBus().send(s);
    }
    void setRate(double r) {
        baseUs = positionUs();
        anchor.restart();
        rate = r;
        changed({{"Rate", r}});
    }
    void setPositionUs(qlonglong us) {
        baseUs = us;
        anchor.restart();
        seeked(us);
    }
    void changed(const QVariantMap& props) {
        QDBusMessage s = QDBusMessage::createSignal(
            "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged");
        s << QString("org.mpris.MediaPlayer2.Player") << props << QStringList();
        QDBusConnection::sessionBus().send(s);
    }
};

class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanQuit READ canQuit)
public:
    explicit RootAdaptor(Player* p) : QDBusAbstractAdaptor(p) {}
    QString identity() const { return "Fake Player"; }
    bool canQuit() const { return true; }
public slots:
    void Quit() { QCoreApplication::quit(); }
};

/// The root interface with the optional Fullscreen property (MPRIS 2.2).
class FullscreenRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool Fullscreen READ fullscreen)
public:
    FullscreenRootAdaptor(Player* p, bool fullscreen)
        : QDBusAbstractAdaptor(p), fullscreen_(fullscreen) {}
    QString identity() const { return "Fake Player"; }
    bool canQuit() const { return true; }
    bool fullscreen() const { return fullscreen_; }
public slots:
    void Quit() { QCoreApplication::quit(); }

private:
    bool fullscreen_;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
public:
    explicit PlayerAdaptor(Player* p) : QDBusAbstractAdaptor(p), p_(p) {}
    QString playbackStatus() const {
        if (!p_->hasTrack)
            return "Stopped";
        return p_->playing ? "Playing" : "Paused";
    }
    qlonglong position() const { return p_->hasTrack ? p_->reportedUs() : 0; }
    double rate() const { return p_->rate; }
    QVariantMap metadata() const { return p_->metadata(); }
public slots:
    void Play() { p_->setPlaying(true); }
    void Pause() { p_->setPlaying(false); }
    void SetPosition(const QDBusObjectPath&, qlonglong us) { p_->setPositionUs(us); }
    void Seek(qlonglong offsetUs) { p_->setPositionUs(p_->positionUs() + offsetUs); }

private:
    Player* p_;
};

class TestAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.caplumina.TestPlayer")
public:
    explicit TestAdaptor(Player* p) : QDBusAbstractAdaptor(p), p_(p) {}
public slots:
    void SetTitle(const QString& t) {
        p_->title = t;
        p_->hasTrack = true;
        p_->changed({{"Metadata", p_->metadata()}});
    }
    void ClearTrack() {
        p_->hasTrack = false;
        p_->playing = false;
        p_->changed({{"Metadata", p_->metadata()}, {"PlaybackStatus", "Stopped"}});
    }
    void SetRate(double r) { p_->setRate(r); }
    qlonglong TruePosition() { return p_->positionUs(); }
    // Blocks the player's only thread: every question in the meantime goes unanswered.
    void Hang(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

private:
    Player* p_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString name = "mpv";
    Player player;
    bool broken = false; // publishes the name but not the Player interface
    bool fullscreen = false, fullscreenProperty = true;
    player.title = "Show S01E02";
    for (int i = 1; i < argc; ++i) {
        const QString a = argv[i];
        if (a == "--name" && i + 1 < argc)
            name = argv[++i];
        else if (a == "--title" && i + 1 < argc)
            player.title = QString::fromUtf8(argv[++i]);
        else if (a == "--position" && i + 1 < argc)
            player.baseUs = static_cast<qlonglong>(QString(argv[++i]).toDouble() * 1e6);
        else if (a == "--url" && i + 1 < argc)
            player.url = QString::fromUtf8(argv[++i]);
        else if (a == "--rate" && i + 1 < argc)
            player.rate = QString(argv[++i]).toDouble();
        else if (a == "--step" && i + 1 < argc)
            player.stepUs = static_cast<qlonglong>(QString(argv[++i]).toDouble() * 1e6);
        else if (a == "--playing")
            player.playing = true;
        else if (a == "--fullscreen")
            fullscreen = true;
        else if (a == "--no-fullscreen-property")
            fullscreenProperty = false;
        else if (a == "--seeked-at-pause")
            player.seekedAtPause = true;
        else if (a == "--no-player-interface")
            broken = true;
    }
    player.anchor.start();
    if (fullscreenProperty)
        new FullscreenRootAdaptor(&player, fullscreen);
    else
        new RootAdaptor(&player);
    if (!broken)
        new PlayerAdaptor(&player);
    new TestAdaptor(&player);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/mpris/MediaPlayer2", &player) ||
        !bus.registerService("org.mpris.MediaPlayer2." + name)) {
        std::fprintf(stderr, "fake-mpris-player: cannot register %s\n", qPrintable(name));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakeMprisPlayer.moc"
