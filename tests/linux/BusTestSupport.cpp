/*
 * Starts the helper processes that the bus tests talk to and gives the tests their state in plain
 * values. Each start() ties its child to the test program before launching it, then waits with a
 * time limit and reports failure through its return value. The player is driven by D-Bus calls on
 * the session bus, while the adapter's output is read line by line from a pipe and folded into one
 * JSON state, from which the current position is computed. The X server has to be up before the
 * window manager, which needs its display name.
 */
#include "BusTestSupport.h"

#include "platform/linux/X11Display.h"
#include "sync/MediaRemoteSync.h"

#include <QDBusObjectPath>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace caplumina::test {

// Must be called before p.start(), because the modifier runs in the child between fork and exec.
// The parent's pid is taken here, before the fork, so that the child can tell whether it has
// already been handed to another parent.
void endsWithTheTest(QProcess& p) {
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // the test ended before the signal was set
            ::_exit(1);
    });
}

bool FakePlayer::start(const QString& name, const QStringList& extra) {
    busName_ = "org.mpris.MediaPlayer2." + name;
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endsWithTheTest(proc_);
    proc_.start(CAPLUMINA_FAKE_PLAYER, QStringList{"--name", name} + extra);
    if (!proc_.waitForStarted(5000))
        return false;
    // Output can arrive in pieces, so this waits for a whole line; the 5 seconds apply to each
    // wait, not to the loop.
    while (!proc_.canReadLine())
        if (!proc_.waitForReadyRead(5000))
            return false;
    return proc_.readLine().trimmed() == "ready";
}

QDBusMessage FakePlayer::message(const QString& interface, const QString& method,
                                 const QVariantList& args) const {
    QDBusMessage m =
        QDBusMessage::createMethodCall(busName_, "/org/mpris/MediaPlayer2", interface, method);
    m.setArguments(args);
    return m;
}

QDBusMessage FakePlayer::call(const QString& interface, const QString& method,
                              const QVariantList& args) {
    return QDBusConnection::sessionBus().call(message(interface, method, args), QDBus::Block, 5000);
}

void FakePlayer::send(const QString& interface, const QString& method, const QVariantList& args) {
    QDBusConnection::sessionBus().send(message(interface, method, args));
}

double FakePlayer::position() {
    const QDBusMessage r = call("org.freedesktop.DBus.Properties", "Get",
                                {"org.mpris.MediaPlayer2.Player", "Position"});
    if (r.arguments().isEmpty())
        return -1;
    // Properties.Get wraps its result in a variant, hence the extra unpacking that truePosition()
    // doesn't need. Microseconds become seconds: 1500000 gives 1.5.
    return static_cast<double>(
               r.arguments().constFirst().value<QDBusVariant>().variant().toLongLong()) /
           1e6;
}

double FakePlayer::truePosition() {
    const QDBusMessage r = call("org.caplumina.TestPlayer", "TruePosition");
    if (r.arguments().isEmpty())
        return -1;
    return static_cast<double>(r.arguments().constFirst().toLongLong()) / 1e6;
}

void FakePlayer::stop() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

bool AdapterStream::start(const std::string& player) {
    // Starts from a copy of the current environment so that the private bus address set in main()
    // reaches the adapter too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CAPLUMINA_PLAYER", QString::fromStdString(player));
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endsWithTheTest(proc_);
    proc_.start("/usr/bin/perl", {CAPLUMINA_ADAPTER_SCRIPT, CAPLUMINA_ADAPTER_FRAMEWORK, "stream"});
    return proc_.waitForStarted(5000);
}

std::optional<nlohmann::json> AdapterStream::next(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The remaining time is computed anew each round, so partial lines can't stretch the limit. A
    // line already buffered is returned even with a timeout of 0, which drain() relies on.
    while (!proc_.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !proc_.waitForReadyRead(static_cast<int>(left)))
            return std::nullopt;
    }
    const QByteArray line = proc_.readLine();
    nlohmann::json j = nlohmann::json::parse(line.toStdString(), nullptr, false);
    // Unparsable text comes back as a discarded value, not as nullopt, and leaves the merged state
    // alone; nullopt means only that no full line came in time.
    if (j.is_discarded() || !j.is_object() || !j.contains("payload"))
        return j;
    if (j.value("diff", false))
        for (const auto& [k, v] : j["payload"].items())
            merged_[k] = v;
    else
        merged_ = j["payload"];
    return j;
}

// Playing at rate 1.5 from 10 s with a timestamp 2 s old gives 13; paused, it stays 10. A
// timestamp ahead of the clock counts as age 0.
std::optional<double> AdapterStream::positionNow() const {
    if (!merged_.contains("elapsedTime"))
        return std::nullopt;
    const double elapsed = merged_["elapsedTime"].get<double>();
    const bool playing = merged_.value("playing", false);
    const double rate = merged_.value("playbackRate", playing ? 1.0 : 0.0);
    double age = 0;
    if (merged_.contains("timestamp"))
        if (auto t = MediaRemoteSync::parseDate(merged_["timestamp"].get<std::string>()))
            age = std::max(0.0, wallNow() - *t);
    return elapsed + (playing ? rate * age : 0);
}

AdapterStream::~AdapterStream() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
}

std::string XServer::start() {
    endsWithTheTest(xvfb_);
    xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!xvfb_.waitForStarted(5000))
        return {};
    while (!xvfb_.canReadLine())
        if (!xvfb_.waitForReadyRead(10000))
            return {};
    // Xvfb picks the display itself and writes its number to descriptor 1, so "99" becomes ":99".
    display_ = std::string(":").append(xvfb_.readLine().trimmed().toStdString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display_));
    openbox_.setProcessEnvironment(env);
    openbox_.setStandardOutputFile(QProcess::nullDevice());
    openbox_.setStandardErrorFile(QProcess::nullDevice());
    endsWithTheTest(openbox_);
    openbox_.start("openbox", {"--sm-disable"});
    if (!openbox_.waitForStarted(5000))
        return {};
    // openbox is up once it publishes its (empty) client list.
    X11Display x(display_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!x.clientWindows() && std::chrono::steady_clock::now() < until)
        QThread::msleep(20);
    return x.clientWindows() ? display_ : std::string();
}

XServer::~XServer() {
    // openbox goes first, as it is a client of the Xvfb display.
    for (QProcess* p : {&openbox_, &xvfb_})
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
}

} // namespace caplumina::test
