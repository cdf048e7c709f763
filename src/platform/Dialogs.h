#pragma once
// Modal alerts.

namespace caplumina {

class Dialogs {
public:
    virtual ~Dialogs() = default;
};

} // namespace caplumina
