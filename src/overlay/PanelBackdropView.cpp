/*
 * Turns the platform view's pointer and drag events into two callbacks, onHover and onFileDropped.
 * A drag is judged by subtitleURL both when it enters and when it is dropped, so the two answers
 * follow one rule. Nothing is remembered between events: hover is reported each time an event
 * calls for it, and a receiver must accept the same value twice in a row.
 */
#include "overlay/PanelBackdropView.h"

#include "subtitles/SRTParser.h"

#include <cctype>

namespace caplumina {

namespace {
constexpr int kDragOperationNone = 0;
constexpr int kDragOperationCopy = 1;

/// The extension of the path's last component, lower-cased ASCII; empty when
/// the name has no dot after its first character (".srt" alone is a hidden
/// file without extension, as the platform reads it).
std::string lowerExtension(const std::string& path) {
    // Trailing slashes go first, so "/a/b.srt/" is read as "b.srt". A lone "/" keeps its one
    // character here, then becomes an empty name below and has no extension.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (auto slash = name.rfind('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    // Only the part after the last dot counts: "film.en.SRT" gives "srt", and a name ending in a
    // dot gives an empty string.
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
} // namespace

ViewDelegate PanelBackdropView::delegate() {
    ViewDelegate d;
    d.mouseEntered = [this] { mouseEntered(); };
    d.mouseExited = [this] { mouseExited(); };
    d.draggingEntered = [this](const DragInfo& i) { return draggingEntered(i); };
    d.draggingExited = [this](const DragInfo& i) { draggingExited(i); };
    d.performDragOperation = [this](const DragInfo& i) { return performDragOperation(i); };
    return d;
}

std::optional<std::string> PanelBackdropView::subtitleURL(const DragInfo& info) {
    if (!info.urls || info.urls->empty())
        return std::nullopt;
    for (const std::string& url : *info.urls) {
        const std::string ext = lowerExtension(url);
        for (std::string_view known : kSubtitleExtensions)
            if (ext == known)
                return url;
    }
    return std::nullopt;
}

void PanelBackdropView::mouseEntered() {
    hover(true);
}

void PanelBackdropView::mouseExited() {
    hover(false);
}

int PanelBackdropView::draggingEntered(const DragInfo& info) {
    // A refused drag returns before hover is touched.
    if (!subtitleURL(info))
        return kDragOperationNone;
    hover(true);
    return kDragOperationCopy;
}

void PanelBackdropView::draggingExited(const DragInfo&) {
    hover(false);
}

bool PanelBackdropView::performDragOperation(const DragInfo& info) {
    const auto url = subtitleURL(info);
    if (!url)
        return false;
    // Hover ends before the file is handed over, so onFileDropped runs with it already off. The
    // drop counts as taken even when no callback is set.
    hover(false);
    if (onFileDropped)
        onFileDropped(*url);
    return true;
}

} // namespace caplumina
