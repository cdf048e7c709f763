#pragma once
// The helper's work: follow the MPRIS players on the session bus and print
// now-playing lines (see NowPlayingMessage.h) on standard output.
//
// MPRIS signals changes (PropertiesChanged, Seeked, players coming and
// going) but not the advancing position, so the state is read again on every
// signal and once a second, and while playing a stepping position also just
// after its predicted steps, as the playback model (sync/PlaybackModel.h)
// schedules them. The lines carry the model's position; a seek, a new
// status, rate or item re-anchor it at once, and the exact position a
// Seeked signal says stands in for a coarse Position (PlaybackModel::exactAt()).

#include "platform/linux/MprisBus.h"
#include "platform/linux/NowPlayingMessage.h"
#include "sync/PlaybackModel.h"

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
    void sample();

private:
    std::optional<ReportedPlayer> reported(bool& answered);
    void report(std::optional<ReportedPlayer> player);
    void scheduleSample();

    std::string identity_;
    std::FILE* out_;
    MprisBus bus_;
    NowPlayingMessages messages_;
    QTimer poll_;     // the once-a-second read
    QTimer sample_;   // the next position read while playing, as the model schedules it
    QTimer coalesce_; // folds a burst of signals into one read
    PlaybackModel model_;
    std::string modelPlayer_;                    // the bus name the model follows
    std::optional<ReportedPlayer> lastReported_; // what the last line was made from
    bool reanchorNext_ = false; // a signal said the position moved or the status or rate changed
};

} // namespace caplumina::mpris
