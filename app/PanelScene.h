#pragma once
// Drawing one state of the panel without a player: for the README's pictures,
// for checking the look on a machine without the TV app, and for tests.
//
//   caplumina --render-png OUT.png [options] [SUBTITLE]   writes the panel as a PNG
//   caplumina --preview [options] [SUBTITLE]              shows it on screen until closed
//
// Options: --at SECONDS (the cue shown at that playback time; without it the
// wordmark), --text TEXT (show this text as the cue), --phase P (wordmark
// animation phase, 0 to 1; a preview without it animates), --size WxH (a PNG
// is 612 x 125 by default, the panel on a 1440 x 900 screen), --bg 0|1 (background style),
// --stroke W, --font SIZE, --hover (hover frame and its hint), --backdrop
// plain|scene (what the translucent panel is drawn over in the PNG).

#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace caplumina {

struct SceneOptions {
    bool preview = false;
    std::string output;
    std::optional<std::string> subtitle;
    std::optional<double> at;
    std::optional<std::string> text;
    std::optional<double> phase; // none: 0.1 in a PNG, the running cycle in a preview
    std::optional<double> width, height;
    std::optional<long long> bgMode;
    std::optional<double> strokeWidth;
    std::optional<double> fontSize;
    bool hover = false;
    bool sceneBackdrop = true;
};

/// None when the arguments ask for no scene; `error` is set when they are malformed.
std::optional<SceneOptions> parseSceneOptions(const std::vector<std::string>& arguments,
                                              std::string& error);
const char* sceneUsage();
/// Renders or previews; returns the process exit code.
int runScene(QApplication& app, const SceneOptions& options);

} // namespace caplumina
