#pragma once
// Owns one Core Foundation reference from a Copy or Create call and releases
// it once, so that an early return cannot leak the window list (copied anew
// twice a second) or an Apple-event target.

#include <CoreFoundation/CoreFoundation.h>

namespace caplumina::mac {

template <typename T> class CFRef {
public:
    explicit CFRef(T ref = nullptr) : ref_(ref) {}
    ~CFRef() {
        if (ref_)
            CFRelease(ref_);
    }
    CFRef(const CFRef&) = delete;
    CFRef& operator=(const CFRef&) = delete;
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    T ref_;
};

} // namespace caplumina::mac
