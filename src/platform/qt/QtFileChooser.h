#pragma once
// The open dialog on QFileDialog: the desktop's native dialog where Qt has one.

#include "platform/FileChooser.h"

namespace caplumina {

class QtFileChooser final : public FileChooser {
public:
    std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelOptions& options) override;
};

/// The name filter for the allowed extensions, e.g. "Subtitles (*.srt *.SRT *.vtt *.VTT)".
std::string nameFilter(const std::vector<std::string>& extensions);

} // namespace caplumina
