#pragma once
// The hover frame that fills the panel: reports the pointer entering and
// leaving, and takes dropped subtitle files (.srt, .vtt in any case).

#include "platform/Views.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace caplumina {

class PanelBackdropView {
public:
    PanelBackdropView() = default;
    PanelBackdropView(const PanelBackdropView&) = delete;
    PanelBackdropView& operator=(const PanelBackdropView&) = delete;

    /// The platform view that shows this one; set once by buildPanel.
    void attach(std::unique_ptr<View> view) { view_ = std::move(view); }
    View& view() const { return *view_; }

    /// The callbacks of the platform view, routed to this object (which must
    /// outlive the view it is attached to).
    ViewDelegate delegate();

    /// The first URL whose extension, lower-cased, is a subtitle file's (kSubtitleExtensions); none when
    /// the drag holds no URLs or no such one. Neither existence nor kind is checked.
    static std::optional<std::string> subtitleURL(const DragInfo& info);

    void mouseEntered();
    void mouseExited();
    /// 1 (copy) for a drag holding an acceptable file, 0 (none) otherwise.
    int draggingEntered(const DragInfo& info);
    void draggingExited(const DragInfo& info);
    /// Hands the accepted file to `onFileDropped`; false when there is none.
    bool performDragOperation(const DragInfo& info);

    std::function<void(bool)> onHover; // pointer or accepted drag over the panel
    std::function<void(const std::string&)> onFileDropped; // path of an accepted dropped file

private:
    void hover(bool over) {
        if (onHover)
            onHover(over);
    }

    std::unique_ptr<View> view_;
};

} // namespace caplumina
