#include "platform/Defaults.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace caplumina {

namespace {

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || errno == ERANGE)
        return std::nullopt;
    return v;
}

struct AsDouble {
    double operator()(bool b) const { return b ? 1.0 : 0.0; }
    double operator()(long long i) const { return static_cast<double>(i); }
    double operator()(double d) const { return d; }
    double operator()(const std::string& s) const { return parseNumber(s).value_or(0.0); }
};

} // namespace

double Defaults::doubleForKey(const std::string& key) const {
    auto v = object(key);
    return v ? std::visit(AsDouble{}, *v) : 0.0;
}

long long Defaults::integerForKey(const std::string& key) const {
    auto v = object(key);
    if (!v)
        return 0;
    if (auto* i = std::get_if<long long>(&*v))
        return *i;
    double d = std::visit(AsDouble{}, *v);
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return 0;
    return static_cast<long long>(d);
}

bool Defaults::boolForKey(const std::string& key) const {
    auto v = object(key);
    if (!v)
        return false;
    if (auto* s = std::get_if<std::string>(&*v)) {
        const std::string& t = *s;
        if (t == "true" || t == "YES" || t == "yes" || t == "TRUE")
            return true;
        return parseNumber(t).value_or(0.0) != 0.0;
    }
    return std::visit(AsDouble{}, *v) != 0.0;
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
