#pragma once
// The user's settings, read once when the store is made and then held in
// memory: a change is seen by readers at once and written by a thread of its
// own. A QSettings write takes a lock file, writes a new file and flushes both
// to the device; on a busy disk that is a long wait, which the interface
// thread must never make.

#include "core/StoppableThread.h"

#include <QHash>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace caplumina {

class SettingsStore {
public:
    /// The store QSettings names by organisation and application (the native
    /// store on macOS, an INI file under ~/.config on Linux).
    SettingsStore(const QString& organization, const QString& application);
    /// An INI file at `path`.
    explicit SettingsStore(const QString& path);
    /// Writes what is still waiting, then ends the writer.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool contains(const QString& key) const { return values_.contains(key); }
    QVariant value(const QString& key) const { return values_.value(key); }
    /// Readers see `value` at once; the store gets it soon after. A value
    /// equal to the one held is not written again.
    void setValue(const QString& key, const QVariant& value);
    /// Waits until every change made before it is in the store; the store's
    /// status after the last write (NoError when nothing was written).
    QSettings::Status flush();

private:
    using Opener = std::function<std::unique_ptr<QSettings>()>;
    explicit SettingsStore(Opener open);
    void writeLoop();

    Opener open_;
    QHash<QString, QVariant> values_; // the interface thread's

    std::mutex mutex_;
    std::condition_variable wake_, written_;
    QHash<QString, QVariant> pending_; // under mutex_, as the writer has yet to take them
    bool writing_ = false, ending_ = false;
    QSettings::Status status_ = QSettings::NoError;
    StoppableThread writer_; // started by the first change; last: joined before the rest go
};

} // namespace caplumina
