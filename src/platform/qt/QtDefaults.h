#pragma once
// Defaults on the settings store (QSettings organisation and application
// "Caplumina": the native store on macOS, an INI file under ~/.config on Linux).

#include "platform/Defaults.h"
#include "platform/qt/SettingsStore.h"

#include <memory>

namespace caplumina {

class QtDefaults final : public Defaults {
public:
    QtDefaults();
    /// A store in a given file, for tests and for portable installs.
    explicit QtDefaults(const QString& iniPath);

    void registerDefaults(const std::map<std::string, DefaultValue>& values) override;
    std::optional<DefaultValue> object(const std::string& key) const override;
    std::optional<DefaultValue> registeredValue(const std::string& key) const override;
    void set(const std::string& key, const DefaultValue& value) override;

    SettingsStore& settings() { return *settings_; }

private:
    std::unique_ptr<SettingsStore> settings_;
    std::map<std::string, DefaultValue> registered_;
};

} // namespace caplumina
