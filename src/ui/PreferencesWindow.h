#pragma once
// The preferences window: text size, outline, opacity, background style and
// the subtitle folder. It changes the controller's fields and settings live,
// holds the controller weakly (the controller owns the window) and drives a
// platform view that only shows what it is told.

#include "core/WeakRef.h"
#include "platform/PreferencesView.h"

#include <memory>
#include <string>

namespace caplumina {

class Controller;
class FileChooser;

class PreferencesWindow {
public:
    /// Builds the hidden window for `controller` and fills it from the controller.
    explicit PreferencesWindow(Controller& controller);
    PreferencesWindow() = delete;
    PreferencesWindow(const PreferencesWindow&) = delete;
    PreferencesWindow& operator=(const PreferencesWindow&) = delete;

    /// The texts, ranges and initial values the view is built from.
    static PreferencesContent viewContent();
    /// The folder label's text while no folder is stored.
    static constexpr const char* kNoFolderText = "not set \u2014 open a subtitle once";

    /// Sets every control from the controller's current values.
    void syncFromController();
    /// Writes the three value labels from the sliders' values.
    void refreshValueLabels();

    void fontChanged();
    void strokeChanged();
    void alphaChanged();
    void bgChanged();
    void chooseFolder();

    PreferencesView& view() const { return *view_; }

    WeakRef<Controller> controller;

private:
    FileChooser& fileChooser_;
    std::unique_ptr<PreferencesView> view_;
};

} // namespace caplumina
