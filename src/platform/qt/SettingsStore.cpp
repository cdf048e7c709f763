/*
 * Keeps settings in memory and saves changes on a writer thread, so callers of setValue don't wait
 * for the disk. Changes gather in pending_, which writeLoop takes a batch at a time. mutex_ guards
 * pending_ and the state flags, and is released while a batch is written.
 */
#include "platform/qt/SettingsStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>
#include <utility>

namespace caplumina {

// The names are captured by value because the opener runs again later, on the writer thread.
SettingsStore::SettingsStore(const QString& organization, const QString& application)
    : SettingsStore(Opener([organization, application] {
          return std::make_unique<QSettings>(organization, application);
      })) {}

SettingsStore::SettingsStore(const QString& path)
    : SettingsStore(
          Opener([path] { return std::make_unique<QSettings>(path, QSettings::IniFormat); })) {}

SettingsStore::SettingsStore(Opener open) : open_(std::move(open)) {
    const std::unique_ptr<QSettings> settings = open_();
    for (const QString& key : settings->allKeys())
        values_.insert(key, settings->value(key));
}

SettingsStore::~SettingsStore() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one(); // the writer writes what is waiting and ends
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    // An unchanged value queues nothing.
    const auto held = values_.constFind(key);
    if (held != values_.constEnd() && *held == value)
        return;
    values_.insert(key, value);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.insert(key, value);
        // The thread starts with the first change, so a store that is only read has none.
        if (!writer_.joinable())
            writer_.start("caplumina-prefs", [this](StopToken) { writeLoop(); });
    }
    wake_.notify_one();
}

QSettings::Status SettingsStore::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: a batch leaves pending_ before it is written, and writing_
    // covers that gap.
    written_.wait(lock, [this] { return pending_.isEmpty() && !writing_; });
    return status_;
}

void SettingsStore::writeLoop() {
    // Made here, so that no other thread ever writes through it.
    const std::unique_ptr<QSettings> settings = open_();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !pending_.isEmpty(); });
        // Checked before ending_, so changes queued before the end are still written.
        if (pending_.isEmpty())
            return; // ending, with everything written
        // A key set several times since the last batch is written once, with its latest value.
        const QHash<QString, QVariant> batch = std::exchange(pending_, {});
        writing_ = true;
        lock.unlock();
        for (auto it = batch.constBegin(); it != batch.constEnd(); ++it)
            settings->setValue(it.key(), it.value());
        settings->sync();
        // QSettings also asks this thread's event loop, which it has not, to
        // write again later: that request is spent.
        QCoreApplication::removePostedEvents(settings.get(), QEvent::UpdateRequest);
        const QSettings::Status status = settings->status();
        if (status != QSettings::NoError)
            std::fprintf(stderr, "caplumina: the settings could not be saved to %s\n",
                         qPrintable(settings->fileName()));
        lock.lock();
        writing_ = false;
        status_ = status;
        written_.notify_all();
    }
}

} // namespace caplumina
