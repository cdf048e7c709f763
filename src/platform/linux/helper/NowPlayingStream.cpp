#include "NowPlayingStream.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <algorithm>
#include <chrono>
#include <utility>

namespace caplumina::mpris {

namespace {
constexpr int TimeoutMs = 1000;
constexpr int SampleTimeoutMs = 100;
constexpr double LongestSample = 1.0; // seconds: the full read comes once a second anyway

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Members of PropertiesChanged after which the position starts afresh.
bool movesThePosition(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() < 2)
        return false;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args.at(1));
    return changed.contains("PlaybackStatus") || changed.contains("Rate") ||
           changed.contains("Metadata");
}
} // namespace

NowPlayingStream::NowPlayingStream(std::string identity, std::FILE* out)
    : identity_(std::move(identity)), out_(out) {
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, &NowPlayingStream::update);
    sample_.setSingleShot(true);
    sample_.setTimerType(Qt::PreciseTimer); // a read meant just after a step
    connect(&sample_, &QTimer::timeout, this, &NowPlayingStream::sample);
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(0);
    connect(&coalesce_, &QTimer::timeout, this, &NowPlayingStream::update);
}

bool NowPlayingStream::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Any sender: players come and go, and the chosen one may change.
    bus.connect(QString(), ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                SLOT(onSignal(QDBusMessage)));
    bus.connect(QString(), ObjectPath, PlayerInterface, "Seeked", this,
                SLOT(onSignal(QDBusMessage)));
    bus.connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameOwnerChanged", this, SLOT(onSignal(QDBusMessage)));
    poll_.start();
    update();
    return true;
}

void NowPlayingStream::onSignal(const QDBusMessage& message) {
    if (message.member() == "NameOwnerChanged") {
        const auto args = message.arguments();
        if (args.isEmpty() || !identityOfBusName(args.constFirst().toString().toStdString()))
            return; // not a player
    }
    // A Seeked's position comes with the next read (PlayerState::seekedTo),
    // where the model judges it: VLC sends one at many of its steps.
    if (movesThePosition(message))
        reanchorNext_ = true;
    coalesce_.start();
}

std::optional<ReportedPlayer> NowPlayingStream::reported(bool& answered) {
    answered = false;
    const ChosenRead chosenRead = bus_.readChosen(identity_, TimeoutMs);
    const Choice& chosen = chosenRead.choice;
    if (chosen.outcome != Outcome::Ok) {
        if (chosen.outcome == Outcome::Failed && !QDBusConnection::sessionBus().isConnected()) {
            std::fprintf(stderr, "caplumina-nowplaying: lost the session bus\n");
            QCoreApplication::exit(1);
        }
        return std::nullopt;
    }
    std::string identity = identity_;
    std::optional<std::string> busName = chosen.busName;
    if (!busName && identity_ != AnyPlayer) {
        // Like the system's now-playing information, name the player in front
        // when the chosen one is absent, so the reader can say who it is.
        const Choice front = bus_.choose(AnyPlayer, TimeoutMs);
        if (front.outcome != Outcome::Ok)
            return std::nullopt;
        busName = front.busName;
        if (busName)
            identity = identityOfBusName(*busName).value_or(*busName);
    }
    if (!busName) {
        answered = true;
        return std::nullopt;
    }
    const PlayerRead read = chosenRead.read && busName == chosen.busName
                                ? *chosenRead.read
                                : bus_.readPlayer(*busName, TimeoutMs);
    if (read.outcome == Outcome::Gone) {
        coalesce_.start(); // it left: choose again
        return std::nullopt;
    }
    if (read.outcome == Outcome::TimedOut)
        return std::nullopt; // ask again on the next signal or tick
    answered = true;
    if (*busName != modelPlayer_) {
        model_.reset();
        modelPlayer_ = *busName;
    }
    // A player that answers with an error is there but tells no position.
    return ReportedPlayer{identity, read.outcome == Outcome::Ok ? read.state : PlayerState{}, {}};
}

void NowPlayingStream::update() {
    bool answered = false;
    auto player = reported(answered);
    if (!answered)
        return; // ask again on the next signal or tick
    if (!player)
        modelPlayer_.clear();
    report(std::move(player));
}

void NowPlayingStream::sample() {
    if (modelPlayer_.empty() || !model_.playing() || !lastReported_)
        return;
    // Status, rate and item change with a signal, which reads them all again.
    const auto position = bus_.readPosition(modelPlayer_, SampleTimeoutMs);
    if (!position)
        return; // the next full read chooses again
    ReportedPlayer player = *lastReported_;
    player.state.position = position->first;
    player.state.readAtWallClock = position->second;
    report(std::move(player));
}

void NowPlayingStream::scheduleSample() {
    // A continuous position is read by the once-a-second read alone; a
    // stepping one just after its predicted steps.
    if (!model_.playing() || model_.stalled() || model_.continuous()) {
        sample_.stop();
        return;
    }
    const double wait = model_.nextReadAt(LongestSample) - wallNow();
    sample_.start(static_cast<int>(std::clamp(wait, 0.0, LongestSample) * 1000 + 0.5));
}

void NowPlayingStream::report(std::optional<ReportedPlayer> player) {
    lastReported_ = player;
    if (player && player->state.hasTrack && player->state.position) {
        const PlayerState& s = player->state;
        const PlayerSample sample{s.playing(), *s.position, s.rate,
                                  positionIsShownFrame(modelPlayer_)};
        if (s.seekedTo) // exact where the Position may be coarse
            model_.exactAt(*s.seekedTo, std::min(s.seekedAtWallClock, s.readAtWallClock));
        if (std::exchange(reanchorNext_, false))
            model_.reanchor(sample, s.readAtWallClock);
        else
            model_.observe(sample, s.readAtWallClock);
        player->line = model_.line();
    } else {
        model_.reset();
    }
    scheduleSample();
    if (const auto line = messages_.next(player)) {
        std::fprintf(out_, "%s\n", line->c_str());
        if (std::fflush(out_) != 0)
            QCoreApplication::exit(0); // the reader is gone
    }
}

} // namespace caplumina::mpris
