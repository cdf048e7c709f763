/*
 * Decides whether this process becomes the session's running program or passes its request to the
 * one already there. A socket path is first picked from candidate folders, with a hash of the
 * session's variables in its name. claim() then tries to connect to that path: an answer ends the
 * matter, and only when the connection fails does it listen there itself. Later starts queue in
 * the server until setRequestHandler() supplies a handler, after which the event loop drives
 * acceptPending().
 */
#include "platform/qt/QtSingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace caplumina {

namespace {

// First byte of each request. acceptPending() drops a request with another number without
// replying, so that start's claim() ends in Failed.
constexpr quint8 kProtocol = 1;
constexpr quint8 kAccepted = 'k';
// Counts encoded bytes: six are overhead and each UTF-16 unit takes two, so a path of up to 32765
// units fits.
constexpr qint64 kMaxRequestBytes = 64 * 1024; // a path, with room to spare
constexpr int kClientPatienceMs = 5000;        // a start that connects and says nothing
constexpr qsizetype kMaxSocketPath = 108;      // sun_path, with its terminating zero

/// Creates `dir` (mode 0700) unless it is there, then checks that it is a
/// real folder of this user that nobody else may enter.
bool privateFolder(const QByteArray& dir, QString& error) {
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("cannot create %1: %2")
                    .arg(QString::fromLocal8Bit(dir), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    // lstat() does not follow links, so a symbolic link planted under this name is refused even if
    // it leads to a real folder.
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = QStringLiteral("%1 is not a folder of this user").arg(QString::fromLocal8Bit(dir));
        return false;
    }
    // Reached only for a folder this user owns, so an existing one with looser permissions is
    // tightened rather than refused.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.constData(), 0700) != 0) {
        error = QStringLiteral("%1 is open to other users").arg(QString::fromLocal8Bit(dir));
        return false;
    }
    return true;
}

// Writes the protocol byte, the has-path flag and the string, in the order acceptPending() reads
// them. "/a.srt" gives 1 + 1 + 4 + 12 = 18 bytes.
QByteArray encode(const QtSingleInstance::Request& request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kProtocol << request.has_value()
        << (request ? QString::fromStdString(*request) : QString());
    return bytes;
}

} // namespace

std::vector<QByteArray> QtSingleInstance::socketFolders() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An absolute runtime folder is the sole candidate; the fallbacks below come in only when it
    // is unset or relative.
    if (!runtime.isEmpty() && runtime.startsWith('/'))
        return {runtime + "/caplumina"};
    // Anybody may make /tmp/caplumina-UID first; then the user's cache
    // folder, which only the user can own, serves instead.
    std::vector<QByteArray> folders{"/tmp/caplumina-" + QByteArray::number(::getuid())};
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (cache.isEmpty() || !cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.isEmpty() && home.startsWith('/'))
            cache = home + "/.cache";
    }
    if (!cache.isEmpty())
        folders.push_back(cache + "/caplumina");
    return folders;
}

QString QtSingleInstance::socketPath(QString& error) {
    return socketPathIn(socketFolders(), error);
}

QString QtSingleInstance::socketPathIn(const std::vector<QByteArray>& folders, QString& error) {
    // The line breaks keep the three values apart, so text moving from one variable to the next
    // still changes the hash.
    const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS") + '\n' + qgetenv("DISPLAY") +
                               '\n' + qgetenv("WAYLAND_DISPLAY");
    const QByteArray key =
        QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex().left(16);
    QStringList refused;
    for (const QByteArray& base : folders) {
        QString why;
        // The cache folder's parent may not be there yet.
        const qsizetype slash = base.lastIndexOf('/');
        // privateFolder() makes one level only, so the parents must exist before it runs.
        if (slash > 0)
            QDir().mkpath(QString::fromLocal8Bit(base.left(slash)));
        if (!privateFolder(base, why)) {
            refused << why;
            continue;
        }
        const QByteArray path = base + "/instance-" + key;
        // "/instance-" and 16 hex digits add 26 bytes, so a folder of 81 bytes gives 107 and
        // passes, while one of 82 is refused.
        if (path.size() >= kMaxSocketPath) {
            refused << QStringLiteral("%1 is too long a path for a socket")
                           .arg(QString::fromLocal8Bit(path));
            continue;
        }
        return QString::fromLocal8Bit(path);
    }
    error = refused.join(QStringLiteral("; "));
    return {};
}

QtSingleInstance::QtSingleInstance(QString socketPath) : path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        if (handler_)
            acceptPending();
    });
}

QtSingleInstance::~QtSingleInstance() = default;

QtSingleInstance::Role QtSingleInstance::claim(const Request& request, QString& error,
                                               int timeoutMs) {
    // Two starts at once: the lock lets one of them become the instance.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    // Held until claim() returns, so it spans the connection attempt, the removal and listen().
    // Without it, two starts could both find nobody, and the second would remove the first one's
    // socket.
    if (!lock.tryLock(timeoutMs)) {
        error = QStringLiteral("another start holds %1.lock").arg(path_);
        return Role::Failed;
    }

    QLocalSocket socket;
    socket.connectToServer(path_);
    if (socket.waitForConnected(timeoutMs)) {
        const QByteArray bytes = encode(request);
        if (bytes.size() > kMaxRequestBytes) {
            // The running instance would drop it; a second strip is no answer either.
            error = QStringLiteral("the path is too long to hand over to the running Caplumina "
                                   "(%1 bytes, at most %2)")
                        .arg(bytes.size())
                        .arg(kMaxRequestBytes);
            return Role::Refused;
        }
        socket.write(bytes);
        // The reply comes only after the running instance has a handler and has read the whole
        // request. Silence gives Failed and leaves its socket in place.
        if (socket.waitForBytesWritten(timeoutMs) && socket.waitForReadyRead(timeoutMs) &&
            socket.read(1) == QByteArray(1, static_cast<char>(kAccepted)))
            return Role::HandedOver;
        error = QStringLiteral("the running Caplumina does not answer");
        return Role::Failed;
    }
    // Nobody listens: a socket file left by a program that ended goes.
    QLocalServer::removeServer(path_);
    if (!server_.listen(path_)) {
        error = QStringLiteral("cannot listen on %1: %2").arg(path_, server_.errorString());
        return Role::Failed;
    }
    return Role::Primary;
}

void QtSingleInstance::setRequestHandler(std::function<void(const Request&)> handler) {
    handler_ = std::move(handler);
    acceptPending();
}

void QtSingleInstance::acceptPending() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so nothing fires if it is deleted earlier. abort()
        // leads to disconnected, which frees the socket.
        QTimer::singleShot(kClientPatienceMs, socket, [socket] { socket->abort(); });
        auto read = [this, socket] {
            if (socket->bytesAvailable() > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            quint8 protocol = 0;
            bool hasPath = false;
            QString path;
            in >> protocol >> hasPath >> path;
            // An incomplete read is rolled back and its bytes stay buffered: if 10 of 18 bytes
            // arrive, the next readyRead starts again from the first.
            if (!in.commitTransaction())
                return; // the rest comes later
            if (protocol != kProtocol) {
                socket->abort();
                return;
            }
            // The reply goes out before the handler runs, so a slow handler does not keep the
            // later start waiting.
            socket->write(QByteArray(1, static_cast<char>(kAccepted)));
            socket->flush();
            socket->disconnectFromServer();
            if (handler_)
                handler_(hasPath ? Request(path.toStdString()) : Request());
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        // Data may have arrived before readyRead was connected, and no further signal need follow
        // for it.
        if (socket->bytesAvailable() > 0)
            read();
    }
}

} // namespace caplumina
