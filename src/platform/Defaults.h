#pragma once
// The user-defaults store: typed values under text keys. Registered values
// answer for keys that were never written, and are never written themselves.

#include <optional>
#include <string>
#include <variant>
#include <map>

namespace caplumina {

using DefaultValue = std::variant<bool, long long, double, std::string>;

class Defaults {
public:
    virtual ~Defaults() = default;

    /// Adds registered values; later registrations of a key replace earlier ones.
    virtual void registerDefaults(const std::map<std::string, DefaultValue>& values) = 0;

    /// The stored value, else the registered one, else none.
    virtual std::optional<DefaultValue> object(const std::string& key) const = 0;
    /// The registered value alone.
    virtual std::optional<DefaultValue> registeredValue(const std::string& key) const = 0;
    virtual void set(const std::string& key, const DefaultValue& value) = 0;

    // Typed readers with the conversions a settings store makes: numbers read
    // as any number type, "true"/"false"-like texts as booleans. A stored value
    // that cannot be read as the type (a hand-edited "FontSize=big") reads as
    // the registered value, else as 0 / false / none.
    double doubleForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;

    void setDouble(const std::string& key, double v) { set(key, v); }
    void setInteger(const std::string& key, long long v) { set(key, v); }
    void setBool(const std::string& key, bool v) { set(key, v); }
    void setString(const std::string& key, const std::string& v) { set(key, v); }
};

} // namespace caplumina
