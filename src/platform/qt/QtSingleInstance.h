#pragma once
// One running program per user session. The first start listens on a local
// socket in a folder only the user can enter; a later start connects, hands
// over its subtitle path (or asks the running one to show its strip) and
// exits. Requests are read without blocking the main thread.
//
// The session is the user's D-Bus session and display: programs started in
// another session (a test's private bus, a second seat) run on their own.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace caplumina {

class QtSingleInstance final : public QObject {
    Q_OBJECT
public:
    /// What a later start asks for: open this subtitle, or (none) show the strip.
    using Request = std::optional<std::string>;
    enum class Role {
        Primary,    // this process is the running instance and listens
        HandedOver, // the running instance took the request; this one exits
        Failed,     // neither: `error` says why (the process runs on its own)
    };

    /// The socket for this user and session under the user's runtime folder
    /// ($XDG_RUNTIME_DIR/caplumina, else /tmp/caplumina-UID), created with
    /// mode 0700; empty with `error` set when that folder is not safe to use.
    static QString socketPath(QString& error);

    explicit QtSingleInstance(QString socketPath);
    ~QtSingleInstance() override;

    /// Hands `request` to the running instance, or becomes it. Waits at most
    /// `timeoutMs` for a running instance to take the request.
    Role claim(const Request& request, QString& error, int timeoutMs = 3000);
    /// Called on the main thread for each request of a later start; requests
    /// that came before a handler was set are delivered now.
    void setRequestHandler(std::function<void(const Request&)> handler);

private:
    bool listen(QString& error);
    void acceptPending();

    QString path_;
    QLocalServer server_;
    std::function<void(const Request&)> handler_;
};

} // namespace caplumina
