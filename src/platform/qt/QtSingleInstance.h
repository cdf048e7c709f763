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
#include <vector>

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
        Refused,    // the running instance cannot take it: `error` says why (this one exits)
    };

    /// The socket for this user and session under the user's runtime folder
    /// ($XDG_RUNTIME_DIR/caplumina, else /tmp/caplumina-UID or, when that is
    /// not safe to use, $XDG_CACHE_HOME/caplumina), created with mode 0700;
    /// empty with `error` set when no folder is safe to use.
    static QString socketPath(QString& error);
    /// The folders socketPath() tries, in order.
    static std::vector<QByteArray> socketFolders();
    /// The socket in the first of `folders` that is safe to use.
    static QString socketPathIn(const std::vector<QByteArray>& folders, QString& error);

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
