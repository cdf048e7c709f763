/*
 * Keeps settings in two layers: values in the settings store, and registered defaults held in
 * memory that are never written to it. A lookup tries the store first and then the registered map,
 * so a stored value hides the default for its key. Writing goes to the store alone and leaves the
 * registered defaults as they were.
 */
#include "platform/qt/QtDefaults.h"

#include <QVariant>

namespace caplumina {

QtDefaults::QtDefaults() : settings_(std::make_unique<SettingsStore>("Caplumina", "Caplumina")) {}

QtDefaults::QtDefaults(const QString& iniPath)
    : settings_(std::make_unique<SettingsStore>(iniPath)) {}

void QtDefaults::registerDefaults(const std::map<std::string, DefaultValue>& values) {
    // Registering a key again replaces its default; keys absent from `values` keep theirs.
    for (const auto& [k, v] : values)
        registered_[k] = v;
}

std::optional<DefaultValue> QtDefaults::object(const std::string& key) const {
    const QString k = QString::fromStdString(key);
    if (settings_->contains(k)) {
        const QVariant v = settings_->value(k);
        switch (v.typeId()) {
        case QMetaType::Bool:
            return DefaultValue{v.toBool()};
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            // Integer types are widened to one, so a stored Int 5 comes back as a long long 5.
            return DefaultValue{v.toLongLong()};
        case QMetaType::Double:
        case QMetaType::Float:
            return DefaultValue{v.toDouble()};
        default:
            // INI files give back text; the typed readers convert it.
            if (v.canConvert<QString>())
                return DefaultValue{v.toString().toStdString()};
            // A stored value with no text form ends the lookup here, without trying the registered
            // default.
            return std::nullopt;
        }
    }
    auto it = registered_.find(key);
    if (it != registered_.end())
        return it->second;
    return std::nullopt;
}

std::optional<DefaultValue> QtDefaults::registeredValue(const std::string& key) const {
    if (auto it = registered_.find(key); it != registered_.end())
        return it->second;
    return std::nullopt;
}

void QtDefaults::set(const std::string& key, const DefaultValue& value) {
    const QString k = QString::fromStdString(key);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // Text is stored as a QString, which `object` can turn back into a std::string.
            if constexpr (std::is_same_v<T, std::string>)
                settings_->setValue(k, QString::fromStdString(v));
            else
                settings_->setValue(k, QVariant::fromValue(v));
        },
        value);
}

} // namespace caplumina
