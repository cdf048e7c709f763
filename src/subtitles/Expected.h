#pragma once
// A value or an error, for operations whose failure is an ordinary outcome
// (a missing file, an unsupported encoding) rather than an exception.

#include <utility>
#include <variant>

namespace caplumina {

/// Wraps an error so that `Expected` can be built from it unambiguously.
template <class E> struct Unexpected { E error; };

template <class E> Unexpected<E> unexpected(E e) {
    return Unexpected<E>{std::move(e)};
}

/// Holds either a `T` or an `E`.
template <class T, class E> class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> u) : state_(std::in_place_index<1>, std::move(u.error)) {}

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> state_;
};

} // namespace caplumina
