#pragma once
// The native open dialog, run modally.

#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct OpenPanelOptions {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    std::vector<std::string> allowedExtensions; // lower case, without the dot; empty allows all
    std::string title;                          // empty: the platform's own
    std::string directory;                      // where it opens; empty: where the platform likes
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    /// The chosen paths, or none when the user cancelled.
    virtual std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelOptions& options) = 0;
};

} // namespace caplumina
