/*
 * Converts loosely typed stored values to the number, integer or boolean asked for. Those three
 * readers pass a converter to read(), which tries object(), then the registered value, then a
 * fixed zero or false. A converter answers none on failure, which sends read() to its next source.
 */
#include "platform/Defaults.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace caplumina {

namespace {

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    // strtod sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Trailing text is refused: "12px" gives none, not 12.
    if (end != s.c_str() + s.size() || errno == ERANGE)
        return std::nullopt;
    return v;
}

struct AsDouble {
    std::optional<double> operator()(bool b) const { return b ? 1.0 : 0.0; }
    std::optional<double> operator()(long long i) const { return static_cast<double>(i); }
    std::optional<double> operator()(double d) const { return d; }
    std::optional<double> operator()(const std::string& s) const { return parseNumber(s); }
};

std::optional<long long> asInteger(const DefaultValue& v) {
    // Taken directly, since going through double would round integers beyond 2^53.
    if (auto* i = std::get_if<long long>(&v))
        return *i;
    std::optional<double> d = std::visit(AsDouble{}, v);
    // Casting a double outside the range of long long is undefined; this bound lies just below
    // 2^63, about 9.22e18.
    if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
        return std::nullopt;
    return static_cast<long long>(*d);
}

std::optional<bool> asBool(const DefaultValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) {
        if (*s == "true" || *s == "TRUE" || *s == "YES" || *s == "yes")
            return true;
        if (*s == "false" || *s == "FALSE" || *s == "NO" || *s == "no")
            return false;
    }
    // Other texts count as numbers: "2" is true, "0.0" false, "maybe" none.
    std::optional<double> d = std::visit(AsDouble{}, v);
    if (!d)
        return std::nullopt;
    return *d != 0.0;
}

/// Reads `key` with `convert`, falling back to the registered value when the
/// stored one does not convert.
template <class T, class F>
T read(const Defaults& d, const std::string& key, F convert, T none) {
    if (auto v = d.object(key))
        if (std::optional<T> r = convert(*v))
            return *r;
    // Matters only when a stored value failed to convert, as object() already answers for
    // unwritten keys.
    if (auto v = d.registeredValue(key))
        if (std::optional<T> r = convert(*v))
            return *r;
    return none;
}

} // namespace

double Defaults::doubleForKey(const std::string& key) const {
    return read<double>(
        *this, key, [](const DefaultValue& v) { return std::visit(AsDouble{}, v); }, 0.0);
}

long long Defaults::integerForKey(const std::string& key) const {
    return read<long long>(*this, key, asInteger, 0);
}

bool Defaults::boolForKey(const std::string& key) const {
    return read<bool>(*this, key, asBool, false);
}

std::optional<std::string> Defaults::stringForKey(const std::string& key) const {
    auto v = object(key);
    if (!v)
        return std::nullopt;
    if (auto* s = std::get_if<std::string>(&*v))
        return *s;
    return std::nullopt;
}

} // namespace caplumina
