/*
 * Drives timers from a hand-moved clock and gives windows, labels, fonts and text measuring
 * simple, predictable behaviour, so that tests need no real platform. Each timer is an entry
 * shared between the application's list and a handle given to the caller; the handle's destructor
 * marks the entry dead, and advancing the clock runs the live entries that fall due. Panels write
 * their frames to a map owned by the window system. The platform built at the end hands all these
 * fakes to a controller.
 */
#include "support/Fakes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace caplumina::test {

namespace {
class FakeTimer final : public Timer {
public:
    explicit FakeTimer(std::shared_ptr<FakeApplication::Entry> e) : entry_(std::move(e)) {}
    // Only the flag changes here: the entry stays in the application's list, so an action may
    // destroy its own timer while it is running.
    ~FakeTimer() override { entry_->alive = false; }

private:
    std::shared_ptr<FakeApplication::Entry> entry_;
};

constexpr double kRoundingSlack = 1e-6; // milliseconds, as the Qt timer allows

class FakeWakeTimer final : public WakeTimer {
public:
    FakeWakeTimer(std::shared_ptr<FakeApplication::Entry> e, const FakeClock& clock)
        : entry_(std::move(e)), clock_(clock) {}
    ~FakeWakeTimer() override { entry_->alive = false; }
    void fireIn(double seconds) override {
        // A negative delay counts as zero. Delays round up to whole milliseconds, so 0.0015 s
        // becomes 2 ms; the slack keeps a product that floating point leaves a hair above 5 from
        // becoming 6.
        const double ms = std::ceil(std::max(seconds, 0.0) * 1000.0 - kRoundingSlack);
        entry_->next = clock_.now + ms / 1000.0;
    }

private:
    std::shared_ptr<FakeApplication::Entry> entry_;
    const FakeClock& clock_;
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

std::unique_ptr<Timer> FakeApplication::scheduleRepeating(double interval,
                                                          std::function<void()> action) {
    auto e = std::make_shared<Entry>(Entry{interval, clock_.now + interval, std::move(action)});
    timers_.push_back(e);
    return std::make_unique<FakeTimer>(e);
}

std::unique_ptr<WakeTimer> FakeApplication::makeWakeTimer(std::function<void()> action) {
    // Infinity is never due, so the action waits until fireIn sets a time.
    auto e = std::make_shared<Entry>(
        Entry{0, std::numeric_limits<double>::infinity(), std::move(action)});
    timers_.push_back(e);
    return std::make_unique<FakeWakeTimer>(e, clock_);
}

// Picks the earliest due entry afresh each round, because an action may create, set or destroy
// timers. On equal times the one created first wins. With a 0.5 s interval, advance(1.2) from 1000
// fires at 1000.5 and 1001.0 and leaves the clock at 1001.2. The 1e-9 tolerance lets a timer fire
// whose summed times land just past the end.
void FakeApplication::advance(double seconds) {
    const double end = clock_.now + seconds;
    for (;;) {
        std::shared_ptr<Entry> due;
        for (const auto& t : timers_)
            if (t->alive && t->next <= end + 1e-9 && (!due || t->next < due->next))
                due = t;
        if (!due)
            break;
        clock_.now = std::max(clock_.now, due->next);
        // The next time is set before the action runs; set afterwards, it would overwrite a fireIn
        // made by the action itself.
        due->next =
            due->interval > 0 ? due->next + due->interval : std::numeric_limits<double>::infinity();
        due->action();
    }
    clock_.now = end;
}

void FakeApplication::drainPosted() {
    while (!posted.empty()) {
        // Taken off the queue before it runs, so work may post more work, which this same loop
        // then runs too.
        auto w = std::move(posted.front());
        posted.pop_front();
        w();
    }
}

// Wake timers that are not set count as well, as long as their handles exist.
std::size_t FakeApplication::liveTimers() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->alive; }));
}

void FakePanelWindow::setFrame(const Rect& f, bool) {
    const bool resized = f.width != frame_.width || f.height != frame_.height;
    frame_ = f;
    if (savedFrames && !autosaveName.empty())
        (*savedFrames)[autosaveName] = frame_;
    // A change of origin alone is saved but not notified. The handler runs last, when the new
    // frame is already readable and stored.
    if (resized && didResize)
        didResize();
}

void FakePanelWindow::moveTo(const Point& origin) {
    frame_.x = origin.x;
    frame_.y = origin.y;
    if (savedFrames && !autosaveName.empty())
        (*savedFrames)[autosaveName] = frame_;
    if (didMove)
        didMove();
}

Rect FakeLabel::textBounds() const {
    const Rect f = view.frame();
    if (text_.empty())
        return {f.x, f.y, 0, 0};
    // Four bytes in a label 100 wide give a width of 28, starting 36 from the left edge.
    const double w = 7.0 * static_cast<double>(text_.size());
    return {f.x + (f.width - w) / 2, f.y + (f.height - 15) / 2, w, 15};
}

void FakePanelWindow::setFrameAutosaveName(const std::string& name) {
    autosaveName = name;
    if (savedFrames) {
        // A frame stored under this name replaces the panel's own without calling the resize or
        // move handler; otherwise the current frame becomes the stored one.
        if (auto it = savedFrames->find(name); it != savedFrames->end())
            frame_ = it->second;
        else
            (*savedFrames)[name] = frame_;
    }
}

void FakePanelWindow::setKey(bool k) {
    key = k;
    if (k && didBecomeKey)
        didBecomeKey();
    if (!k && didResignKey)
        didResignKey();
}

std::unique_ptr<View> FakePanelWindow::addView(const Rect& frame, ViewDelegate delegate) {
    auto v = std::make_unique<FakeView>(frame);
    v->delegate = std::move(delegate);
    // The list keeps a plain pointer while the caller owns the view, so it may be used only as
    // long as the caller keeps the view.
    views.push_back(v.get());
    return v;
}

std::unique_ptr<Label> FakePanelWindow::addLabel(const Rect& frame) {
    auto l = std::make_unique<FakeLabel>(frame);
    labels.push_back(l.get());
    return l;
}

std::unique_ptr<PanelWindow> FakeWindowSystem::createPanel(const Rect& contentRect) {
    auto p = std::make_unique<FakePanelWindow>(contentRect);
    // The map belongs to the window system, so a later panel with the same autosave name gets the
    // frame an earlier one left.
    p->savedFrames = &savedFrames;
    panels.push_back(p.get());
    return p;
}

std::optional<Font> FakeFonts::fontNamed(const std::string& name, double size) const {
    if (std::find(installed.begin(), installed.end(), name) == installed.end())
        return std::nullopt;
    return Font{name, size, FontWeight::Regular};
}

Rect FakeTextMeasure::boundingRect(const AttributedText& text, const Size& size) const {
    double fontSize = 13;
    for (const auto& r : text.runs)
        if (r.attributes.font)
            fontSize = r.attributes.font->pointSize;
    const double cw = charWidth * fontSize;
    // At least one character per line, since a narrower width would otherwise make the division
    // below divide by zero.
    const std::size_t perLine =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(size.width / cw)));
    std::string s = text.string();
    double widest = 0;
    std::size_t lines = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = s.find('\n', start);
        std::size_t n = codePoints(s.substr(start, nl == std::string::npos ? nl : nl - start));
        // An empty line still takes up one line, so empty text is one line high.
        std::size_t wrapped = n == 0 ? 1 : (n + perLine - 1) / perLine;
        lines += wrapped;
        widest = std::max(widest, static_cast<double>(std::min(n, perLine)) * cw);
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return {0, 0, widest, static_cast<double>(lines) * lineHeight * fontSize};
}

TestPlatform::TestPlatform()
    : platform_{clock,
                defaults,
                app,
                log,
                windows,
                screens,
                fonts,
                textMeasure,
                fileChooser,
                dialogs,
                workspace,
                statusBar,
                players,
                texts,
                loginItem,
                background,
                [this] {
                    // The caller owns the updater; the plain pointer lets the test reach it and is
                    // replaced at the next call.
                    auto u = std::make_unique<FakeUpdater>();
                    updater = u.get();
                    return std::unique_ptr<Updater>(std::move(u));
                },
                [this] {
                    auto s = std::make_unique<ScriptedSource>();
                    source = s.get();
                    return std::unique_ptr<SyncSource>(std::move(s));
                }} {}

Platform TestPlatform::platformWith(const PlatformParts& p) {
    // The factories are copied with their captured pointer, so a source or updater made through
    // the new platform is still recorded in this object.
    const Platform& f = platform_;
    return Platform{f.clock,
                    f.defaults,
                    f.app,
                    f.log,
                    p.windows ? *p.windows : f.windows,
                    f.screens,
                    p.fonts ? *p.fonts : f.fonts,
                    p.textMeasure ? *p.textMeasure : f.textMeasure,
                    f.fileChooser,
                    p.dialogs ? *p.dialogs : f.dialogs,
                    f.workspace,
                    p.statusBar ? *p.statusBar : f.statusBar,
                    f.players,
                    f.texts,
                    f.loginItem,
                    p.background ? *p.background : f.background,
                    f.makeUpdater,
                    f.makeSync,
                    f.audio,
                    f.makeSteering,
                    f.clipboard,
                    f.makeLinesView};
}

} // namespace caplumina::test
