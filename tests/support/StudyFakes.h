#pragma once
// Fakes of the study controls' platform parts: a steering that records the
// orders and answers with a report set by hand, a clipboard, a list window.

#include "platform/Clipboard.h"
#include "platform/LinesView.h"
#include "sync/PlayerSteering.h"

#include <vector>

namespace caplumina::test {

class RecordingSteering final : public Steering {
public:
    std::uint64_t send(const SteerOrder& order) override {
        orders.push_back(order);
        return orders.size();
    }
    SteerReport report() const override { return reported; }

    /// Reports order `serial` finished with `outcome`.
    void finish(std::uint64_t serial, SteerReport::Outcome outcome, std::string message = {}) {
        reported.finished = serial;
        reported.outcome = outcome;
        reported.message = std::move(message);
    }

    std::vector<SteerOrder> orders;
    SteerReport reported;
};

/// A player state that takes every command.
inline SteerableState steerableEverything(bool playing = true) {
    SteerableState s;
    s.canControl = s.canSeek = s.canPause = s.canPlay = true;
    s.playing = playing;
    return s;
}

class FakeClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class FakeLinesView final : public LinesView {
public:
    void setRows(std::vector<LineRow> r) override {
        rows = std::move(r);
        ++rowSets;
    }
    void setCurrent(std::optional<std::size_t> row) override { current.push_back(row); }
    void present() override {
        shown = true;
        ++presents;
    }
    bool isShown() const override { return shown; }

    std::vector<LineRow> rows;
    int rowSets = 0;
    std::vector<std::optional<std::size_t>> current;
    bool shown = false;
    int presents = 0;
};

} // namespace caplumina::test
