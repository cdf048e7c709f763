#pragma once
// A weak reference to an object that does not live in a shared_ptr: the owner
// keeps a WeakAnchor, callbacks keep WeakRefs that read as null once the
// owner is gone. Main-thread use only.

#include <memory>

namespace caplumina {

template <class T> class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(std::weak_ptr<T*> p) : p_(std::move(p)) {}
    /// The object, or null when it no longer exists.
    T* get() const {
        auto s = p_.lock();
        return s ? *s : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::weak_ptr<T*> p_;
};

template <class T> class WeakAnchor {
public:
    explicit WeakAnchor(T* self) : p_(std::make_shared<T*>(self)) {}
    WeakAnchor(const WeakAnchor&) = delete;
    WeakAnchor& operator=(const WeakAnchor&) = delete;
    WeakRef<T> ref() const { return WeakRef<T>(p_); }

private:
    std::shared_ptr<T*> p_;
};

} // namespace caplumina
