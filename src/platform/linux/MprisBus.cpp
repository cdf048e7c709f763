#include "platform/linux/MprisBus.h"

#include "sync/TrackTitle.h"
#include "platform/linux/MprisTrackName.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>
#include <chrono>
#include <sstream>

namespace caplumina::mpris {

namespace {

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

Outcome outcomeOfError(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == "org.freedesktop.DBus.Error.NoReply" ||
        name == "org.freedesktop.DBus.Error.Timeout" ||
        name == "org.freedesktop.DBus.Error.TimedOut")
        return Outcome::TimedOut;
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return Outcome::Gone;
    return Outcome::Failed;
}

// Values inside a{sv} arrive either already converted or as a QDBusArgument,
// depending on whether Qt knew the inner type.
QVariantMap asMap(const QVariant& v) {
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    return v.toMap();
}

QVariant unwrap(const QVariant& v) {
    if (v.canConvert<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return v;
}

QDBusMessage busCall(const char* method) {
    return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", method);
}

} // namespace

MprisBus::MprisBus() = default;

MprisBus::~MprisBus() {
    for (const auto& [thread, name] : connections_)
        QDBusConnection::disconnectFromBus(name);
}

QDBusConnection MprisBus::connection() {
    const auto self = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    auto it = connections_.find(self);
    if (it != connections_.end()) {
        QDBusConnection existing(it->second);
        if (existing.isConnected())
            return existing;
        QDBusConnection::disconnectFromBus(it->second);
        connections_.erase(it);
    }
    std::ostringstream name;
    name << "caplumina-mpris-" << static_cast<const void*>(this) << '-' << self;
    const QString qname = QString::fromStdString(name.str());
    QDBusConnection conn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, qname);
    if (conn.isConnected())
        connections_.emplace(self, qname);
    else
        QDBusConnection::disconnectFromBus(qname); // try again on the next question
    return conn;
}

QDBusMessage MprisBus::call(const QDBusMessage& message, int timeoutMs) {
    QDBusConnection conn = connection();
    if (!conn.isConnected())
        return message.createErrorReply("org.freedesktop.DBus.Error.Disconnected",
                                        "no session bus");
    return conn.call(message, QDBus::Block, timeoutMs);
}

std::optional<std::vector<std::string>> MprisBus::playerBusNames(int timeoutMs) {
    const QDBusMessage reply = call(busCall("ListNames"), timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    std::vector<std::string> names;
    for (const QString& n : reply.arguments().constFirst().toStringList())
        if (identityOfBusName(n.toStdString()))
            names.push_back(n.toStdString());
    return names;
}

PlayerRead MprisBus::readPlayer(const std::string& busName, int timeoutMs) {
    QDBusMessage msg = QDBusMessage::createMethodCall(QString::fromStdString(busName), ObjectPath,
                                                      "org.freedesktop.DBus.Properties", "GetAll");
    msg << QString(PlayerInterface);
    const double before = wallNow();
    const QDBusMessage reply = call(msg, timeoutMs);
    const double after = wallNow();
    PlayerRead read;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        read.outcome = outcomeOfError(reply);
        return read;
    }
    if (reply.arguments().isEmpty())
        return read; // Failed: not the answer GetAll gives
    const QVariantMap props = asMap(reply.arguments().constFirst());
    PlayerState& s = read.state;
    s.readAtWallClock = (before + after) / 2;
    s.playbackStatus = unwrap(props.value("PlaybackStatus")).toString().toStdString();
    bool ok = false;
    const qlonglong us = unwrap(props.value("Position")).toLongLong(&ok);
    if (ok && props.contains("Position"))
        s.position = static_cast<double>(us) / 1e6;
    const QVariant rate = unwrap(props.value("Rate"));
    if (rate.isValid()) {
        const double r = rate.toDouble(&ok);
        if (ok)
            s.rate = r;
    }
    const QVariantMap meta = asMap(unwrap(props.value("Metadata")));
    s.title = boundedTitle(trackName(unwrap(meta.value("xesam:title")).toString().toStdString(),
                                     unwrap(meta.value("xesam:url")).toString().toStdString()));
    // A stopped player, or one without metadata, has no current item.
    s.hasTrack = !meta.isEmpty() && s.playbackStatus != "Stopped";
    read.outcome = Outcome::Ok;
    return read;
}

std::optional<std::pair<double, double>> MprisBus::readPosition(const std::string& busName,
                                                                int timeoutMs) {
    QDBusMessage msg = QDBusMessage::createMethodCall(QString::fromStdString(busName), ObjectPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    msg << QString(PlayerInterface) << QString("Position");
    const double before = wallNow();
    const QDBusMessage reply = call(msg, timeoutMs);
    const double after = wallNow();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong us = unwrap(reply.arguments().constFirst()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair{static_cast<double>(us) / 1e6, (before + after) / 2};
}

std::optional<int> MprisBus::processIdentifier(const std::string& busName, int timeoutMs) {
    QDBusMessage msg = busCall("GetConnectionUnixProcessID");
    msg << QString::fromStdString(busName);
    const QDBusMessage reply = call(msg, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint pid = reply.arguments().constFirst().toUInt(&ok);
    if (!ok || pid == 0)
        return std::nullopt;
    return static_cast<int>(pid);
}

Choice MprisBus::choose(const std::string& identity, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto remaining = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 1));
    };

    Choice choice;
    const auto names = playerBusNames(remaining());
    if (!names) {
        choice.outcome = Outcome::Failed;
        return choice;
    }
    std::vector<PlayerOnBus> players;
    for (const auto& n : *names)
        if (busNameMatches(n, identity))
            players.push_back({n, false});
    // One named player is chosen whatever it does; otherwise the statuses decide.
    if (players.size() > 1 || (identity == AnyPlayer && !players.empty())) {
        for (auto& p : players) {
            QDBusMessage msg =
                QDBusMessage::createMethodCall(QString::fromStdString(p.busName), ObjectPath,
                                               "org.freedesktop.DBus.Properties", "Get");
            msg << QString(PlayerInterface) << QString("PlaybackStatus");
            const QDBusMessage reply = call(msg, remaining());
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                p.playing = unwrap(reply.arguments().constFirst()).toString() == "Playing";
            else if (outcomeOfError(reply) == Outcome::TimedOut) {
                choice.outcome = Outcome::TimedOut;
                return choice;
            }
        }
    }

    std::lock_guard lock(mutex_);
    std::optional<std::string> previous;
    if (auto it = previous_.find(identity); it != previous_.end())
        previous = it->second;
    choice.outcome = Outcome::Ok;
    choice.busName = choosePlayer(players, identity, previous);
    if (choice.busName) {
        previous_[identity] = *choice.busName;
        lastChoice_ = choice.busName;
    }
    return choice;
}

std::optional<std::string> MprisBus::lastChoice() const {
    std::lock_guard lock(mutex_);
    return lastChoice_;
}

} // namespace caplumina::mpris
