#pragma once
// The hover frame that fills the panel: reports hover and receives dropped files.

#include "platform/Views.h"

#include <functional>
#include <memory>
#include <string>

namespace caplumina {

class PanelBackdropView {
public:
    PanelBackdropView() = default;

    void attach(std::unique_ptr<View> view) { view_ = std::move(view); }
    View& view() const { return *view_; }

    std::function<void(bool)> onHover;
    std::function<void(const std::string&)> onFileDropped;

private:
    std::unique_ptr<View> view_;
};

} // namespace caplumina
