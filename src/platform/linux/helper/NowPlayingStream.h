#pragma once
// The helper's work: follow the MPRIS players on the session bus and print
// now-playing lines (see NowPlayingMessage.h) on standard output.
//
// MPRIS signals changes (PropertiesChanged, Seeked, players coming and
// going) but not the advancing position, so the position is read again on
// every signal and once a second.

#include "platform/linux/MprisBus.h"
#include "platform/linux/NowPlayingMessage.h"

#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <string>

namespace caplumina::mpris {

class NowPlayingStream final : public QObject {
    Q_OBJECT
public:
    /// Follows the player named by `identity` (AnyPlayer: the one playing),
    /// writing to `out`.
    NowPlayingStream(std::string identity, std::FILE* out);
    /// Subscribes to the signals and prints the first line; false when the
    /// session bus cannot be reached.
    bool start();

private slots:
    void onSignal(const QDBusMessage& message);
    void update();

private:
    std::optional<ReportedPlayer> reported(bool& answered);

    std::string identity_;
    std::FILE* out_;
    MprisBus bus_;
    NowPlayingMessages messages_;
    QTimer poll_;     // the once-a-second position read
    QTimer coalesce_; // folds a burst of signals into one read
};

} // namespace caplumina::mpris
