#pragma once
// Helpers for tests on a private session bus: the fake player as a child
// process, the now-playing adapter started the way the reader starts it, and
// the reader's way of merging its lines.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace caplumina::test {

inline double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

/// Makes the child that `p` starts die with this test program, also when the
/// program crashes before any destructor can kill it (the parent-death signal).
void endsWithTheTest(QProcess& p);

/// The fake MPRIS player (FakeMprisPlayer.cpp), killed when this goes away.
class FakePlayer {
public:
    /// Starts it and waits until its name is on the bus; false on failure.
    bool start(const QString& name, const QStringList& extra = {});
    int pid() const { return static_cast<int>(proc_.processId()); }
    /// Calls `method` on the player, waiting for the answer.
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& args = {});
    /// Sends `method` without waiting for the answer.
    void send(const QString& interface, const QString& method, const QVariantList& args = {});
    /// Position in seconds as the player reports it.
    double position();
    /// Position in seconds as it truly is, before the player's stepping.
    double truePosition();
    void stop();
    ~FakePlayer() { stop(); }

private:
    QDBusMessage message(const QString& interface, const QString& method,
                         const QVariantList& args) const;
    QProcess proc_;
    QString busName_;
};

/// `/usr/bin/perl mediaremote-adapter.pl FRAMEWORK stream`, with the player
/// choice in the environment, and the reader's merging of its lines.
class AdapterStream {
public:
    bool start(const std::string& player);
    /// The next line as JSON, waiting at most `timeoutMs`; merges it into merged().
    std::optional<nlohmann::json> next(int timeoutMs);
    /// Reads lines until `pred(merged())` holds; false when `timeoutMs` passes first.
    template <class Pred> bool waitFor(Pred pred, int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred(merged_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !next(static_cast<int>(left)))
                return pred(merged_);
        }
        return true;
    }
    /// Takes in every line already written, waiting at most 1 ms for more.
    void drain() {
        proc_.waitForReadyRead(1);
        while (proc_.canReadLine())
            next(0);
    }
    const nlohmann::json& merged() const { return merged_; }
    /// The position the merged state stands for now, extrapolated the way the reader does.
    std::optional<double> positionNow() const;
    QProcess& process() { return proc_; }
    ~AdapterStream();

private:
    QProcess proc_;
    nlohmann::json merged_ = nlohmann::json::object();
};

/// Xvfb on a free display with openbox on it; both end when this goes away.
class XServer {
public:
    /// The display's name once openbox manages it; empty when either failed.
    std::string start();
    ~XServer();

private:
    QProcess xvfb_, openbox_;
    std::string display_;
};

} // namespace caplumina::test
