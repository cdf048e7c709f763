#pragma once
// Fakes of the platform interfaces: a clock advanced by hand, an in-memory
// store, timers driven by that clock, views and windows that record what they
// were told, and a scripted playback source.

#include "core/Platform.h"
#include "platform/Application.h"
#include "platform/BackgroundWork.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Dialogs.h"
#include "platform/FileChooser.h"
#include "platform/Fonts.h"
#include "platform/Screens.h"
#include "platform/StatusBar.h"
#include "platform/SystemLog.h"
#include "platform/TextMeasure.h"
#include "platform/Updater.h"
#include "platform/Views.h"
#include "platform/Workspace.h"
#include "support/UiFakes.h"
#include "sync/SyncSource.h"
#include "ui/PlatformTexts.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace caplumina::test {

class FakeClock final : public Clock {
public:
    double uptime() const override { return now; }
    double wallClock() const override { return wall + now; }
    double now = 1000.0; // uptime seconds
    double wall = 1.8e9; // wall-clock seconds at uptime 0
};

class MemoryDefaults final : public Defaults {
public:
    void registerDefaults(const std::map<std::string, DefaultValue>& values) override {
        for (const auto& [k, v] : values)
            registered[k] = v;
    }
    std::optional<DefaultValue> object(const std::string& key) const override {
        if (auto it = stored.find(key); it != stored.end())
            return it->second;
        if (auto it = registered.find(key); it != registered.end())
            return it->second;
        return std::nullopt;
    }
    std::optional<DefaultValue> registeredValue(const std::string& key) const override {
        if (auto it = registered.find(key); it != registered.end())
            return it->second;
        return std::nullopt;
    }
    void set(const std::string& key, const DefaultValue& value) override { stored[key] = value; }

    std::map<std::string, DefaultValue> stored;
    std::map<std::string, DefaultValue> registered;
};

class FakeApplication final : public Application {
public:
    explicit FakeApplication(FakeClock& clock) : clock_(clock) {}

    void setAccessoryPolicy() override { accessory = true; }
    std::unique_ptr<Timer> scheduleRepeating(double interval,
                                             std::function<void()> action) override;
    /// Set in whole milliseconds, rounded up, as the Qt timer is.
    std::unique_ptr<WakeTimer> makeWakeTimer(std::function<void()> action) override;
    void postToMain(std::function<void()> work) override { posted.push_back(std::move(work)); }
    void activateIgnoringOtherApps() override { ++activations; }
    void terminate() override { ++terminations; }
    void setWillTerminateHandler(std::function<void()> handler) override {
        willTerminate = std::move(handler);
    }

    /// Moves the clock forward by `seconds`, firing every timer that falls due, in time order.
    void advance(double seconds);
    /// Runs the work posted to the main thread so far.
    void drainPosted();
    std::size_t liveTimers() const;

    bool accessory = false;
    int activations = 0;
    int terminations = 0;
    std::function<void()> willTerminate;
    std::deque<std::function<void()>> posted;

    struct Entry {
        double interval; // 0: fires once when set, then waits to be set again
        double next;     // infinity while not set
        std::function<void()> action;
        bool alive = true;
    };

private:
    FakeClock& clock_;
    std::vector<std::shared_ptr<Entry>> timers_;
};

/// Runs each job and its completion at once, in place: loads finish inside
/// `loadSubtitle`, as tests of what a load does expect.
class InlineBackgroundWork final : public BackgroundWork {
public:
    void run(std::function<void()> job, std::function<void()> done) override {
        ++jobs;
        job();
        job = nullptr;
        if (done)
            done();
    }
    int jobs = 0;
};

class FakeLog final : public SystemLog {
public:
    void log(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class FakeView : public View {
public:
    explicit FakeView(const Rect& f) : frame_(f) {}
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& f) override { frame_ = f; }
    bool isHidden() const override { return hidden; }
    void setHidden(bool h) override { hidden = h; }
    double alphaValue() const override { return alpha; }
    void setAlphaValue(double a) override { alpha = a; }
    void animateAlphaValue(double target, double duration) override {
        animations.push_back({target, duration});
        alpha = target;
    }
    void setLayerStyle(const LayerStyle& s) override { style = s; }
    void setAutoresizesWithParent(bool f) override { autoresizes = f; }
    void setNeedsDisplay() override { ++displayRequests; }

    Rect frame_;
    bool hidden = false;
    double alpha = 1;
    LayerStyle style;
    bool autoresizes = false;
    int displayRequests = 0;
    std::vector<std::pair<double, double>> animations;
    ViewDelegate delegate;
};

class FakeLabel final : public Label {
public:
    explicit FakeLabel(const Rect& f) : view(f) {}
    Rect frame() const override { return view.frame(); }
    void setFrame(const Rect& f) override { view.setFrame(f); }
    bool isHidden() const override { return view.isHidden(); }
    void setHidden(bool h) override { view.setHidden(h); }
    double alphaValue() const override { return view.alphaValue(); }
    void setAlphaValue(double a) override { view.setAlphaValue(a); }
    void animateAlphaValue(double t, double d) override { view.animateAlphaValue(t, d); }
    void setLayerStyle(const LayerStyle& s) override { view.setLayerStyle(s); }
    void setAutoresizesWithParent(bool f) override { view.setAutoresizesWithParent(f); }
    void setNeedsDisplay() override { view.setNeedsDisplay(); }
    std::string text() const override { return text_; }
    void setText(const std::string& t) override {
        text_ = t;
        ++textWrites;
    }
    void setFont(double size, bool b) override {
        fontSize = size;
        bold = b;
    }
    void setTextColor(const Color& c) override { color = c; }
    void setCentered(bool c) override { centered = c; }
    /// Centred text 7 points per byte wide, the line 15 high.
    Rect textBounds() const override;

    FakeView view;
    std::string text_;
    int textWrites = 0;
    double fontSize = 0;
    bool bold = false;
    Color color;
    bool centered = false;
};

class FakePanelWindow final : public PanelWindow {
public:
    explicit FakePanelWindow(const Rect& f) : frame_(f) {}

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& f, bool display) override;
    void setShownHeight(double h) override { shownHeight = h; }
    Rect contentBounds() const override {
        return {0, 0, frame_.width, std::max(frame_.height, shownHeight)};
    }
    double alphaValue() const override { return alpha; }
    void setAlphaValue(double a) override { alpha = a; }
    void setMinSize(const Size& s) override { minSize = s; }
    void setFrameAutosaveName(const std::string& name) override;
    long level() const override { return level_; }
    void setLevel(long l) override { level_ = l; }
    bool isKeyWindow() const override { return key; }
    bool isVisible() const override { return visible; }
    bool isOnActiveSpace() const override { return true; }
    unsigned long occlusionState() const override { return visible ? 8194UL : 8192UL; }
    void orderFrontRegardless() override {
        visible = true;
        ++orderFronts;
    }
    void setDidResizeHandler(std::function<void()> h) override { didResize = std::move(h); }
    void setDidMoveHandler(std::function<void()> h) override { didMove = std::move(h); }
    void setDidBecomeKeyHandler(std::function<void()> h) override { didBecomeKey = std::move(h); }
    void setDidResignKeyHandler(std::function<void()> h) override { didResignKey = std::move(h); }
    void setKeyDownHandler(std::function<bool(const KeyEvent&)> h) override {
        keyDown = std::move(h);
    }
    void setContextMenuHandler(std::function<void()> h) override { contextMenu = std::move(h); }
    void setInputRegion(const std::optional<std::vector<Rect>>& r) override { inputRegion = r; }
    std::unique_ptr<View> addView(const Rect& frame, ViewDelegate delegate) override;
    std::unique_ptr<Label> addLabel(const Rect& frame) override;

    /// Moves the frame as a drag would and sends the notification.
    void moveTo(const Point& origin);
    /// Makes the window key or not and sends the notification, as a click would.
    void setKey(bool k);

    Rect frame_;
    double alpha = 1;
    Size minSize;
    std::string autosaveName;
    std::map<std::string, Rect>* savedFrames = nullptr; // the autosave store
    long level_ = 0;
    bool key = false;
    bool visible = false;
    int orderFronts = 0;
    double shownHeight = 0; // as last asked; the frame's height when lower
    std::optional<std::vector<Rect>> inputRegion;
    std::function<void()> didResize, didMove, didBecomeKey, didResignKey, contextMenu;
    std::function<bool(const KeyEvent&)> keyDown;
    std::vector<FakeView*> views;   // in creation order (owned by the caller)
    std::vector<FakeLabel*> labels; // in creation order (owned by the caller)
};

class FakeWindowSystem final : public WindowSystem {
public:
    std::unique_ptr<PanelWindow> createPanel(const Rect& contentRect) override;
    std::vector<FakePanelWindow*> panels;
    std::map<std::string, Rect> savedFrames;
};

class FakeScreens final : public Screens {
public:
    std::optional<Rect> mainScreenFrame() const override { return main; }
    std::vector<Rect> screenFrames() const override { return all; }
    std::vector<Rect> visibleFrames() const override { return visible; }
    void setScreensChangedHandler(std::function<void()> h) override { changed = std::move(h); }
    std::optional<Rect> main = Rect{0, 0, 1440, 900};
    std::vector<Rect> all{Rect{0, 0, 1440, 900}};
    std::vector<Rect> visible{Rect{0, 0, 1440, 876}}; // a 24-point menu bar on top
    std::function<void()> changed;
};

class FakeFonts final : public Fonts {
public:
    std::optional<Font> fontNamed(const std::string& name, double size) const override;
    Font systemFont(double size, FontWeight weight) const override { return {"", size, weight}; }
    std::vector<std::string> installed; // names that fontNamed finds
};

/// Measures text as a monospaced grid: `charWidth` per character (code point)
/// times the font size, `lineHeight` times the font size per line, wrapping
/// greedily at the width.
class FakeTextMeasure final : public TextMeasure {
public:
    Rect boundingRect(const AttributedText& text, const Size& size) const override;
    double charWidth = 0.5;
    double lineHeight = 1.2;
};

class FakeFileChooser final : public FileChooser {
public:
    std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelOptions& o) override {
        requests.push_back(o);
        return answer;
    }
    std::optional<std::vector<std::string>> answer;
    std::vector<OpenPanelOptions> requests;
};

class FakeDialogs final : public RecordingDialogs {};

class FakeWorkspace final : public Workspace {
public:
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::optional<std::string> automationSettingsURL() const override { return automationURL; }
    std::vector<std::string> opened;
    std::optional<std::string> automationURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
};

class FakeStatusBar final : public RecordingStatusBar {};

class FakeUpdater final : public Updater {
public:
    void checkForUpdates() override { ++checks; }
    int checks = 0;
};

/// A source whose snapshot and permission flag the test sets.
class ScriptedSource final : public SyncSource {
public:
    void start() override { ++starts; }
    void cancel() override { ++cancels; }
    SyncSnapshot snapshot() override {
        ++snapshots;
        if (onSnapshot)
            onSnapshot();
        return snap;
    }
    bool permissionIssue() override {
        ++permissionReads;
        return permission;
    }
    /// A new snapshot, told to the change observer as a real source tells its news.
    void publish(SyncSnapshot s) {
        snap = std::move(s);
        notifyChanged();
    }

    SyncSnapshot snap{std::nullopt, false, "", "Connecting to the TV app\u2026", false, false};
    bool permission = false;
    int starts = 0, cancels = 0, snapshots = 0, permissionReads = 0;
    std::function<void()> onSnapshot;
};

/// All fakes together, and the Platform that hands them to a controller.
/// Services a test puts in place of the fakes (Qt's own windows, fonts,
/// text measure, dialogs or tray, a worker thread); unset ones stay the fakes.
struct PlatformParts {
    WindowSystem* windows = nullptr;
    Fonts* fonts = nullptr;
    TextMeasure* textMeasure = nullptr;
    Dialogs* dialogs = nullptr;
    StatusBar* statusBar = nullptr;
    BackgroundWork* background = nullptr;
};

struct TestPlatform {
    TestPlatform();
    Platform& platform() { return platform_; }
    /// This platform with `parts` in place of its fakes; it must not outlive them.
    Platform platformWith(const PlatformParts& parts);

    FakeClock clock;
    MemoryDefaults defaults;
    FakeApplication app{clock};
    FakeLog log;
    FakeWindowSystem windows;
    FakeScreens screens;
    FakeFonts fonts;
    FakeTextMeasure textMeasure;
    FakeFileChooser fileChooser;
    FakeDialogs dialogs;
    FakeWorkspace workspace;
    FakeStatusBar statusBar;
    FakePlayerDirectory players;
    PlatformTexts texts = macTexts(); // a test may put another platform's table here
    FakeLoginItem loginItem;
    InlineBackgroundWork background;
    ScriptedSource* source = nullptr; // the source the last controller got
    FakeUpdater* updater = nullptr;   // the updater the last controller got

    FakePanelWindow& panel() { return *windows.panels.back(); }

private:
    Platform platform_;
};

} // namespace caplumina::test
