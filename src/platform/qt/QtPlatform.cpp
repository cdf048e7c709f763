#include "platform/qt/QtPlatform.h"

#include "platform/posix/StderrLog.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtDefaults.h"
#include "platform/qt/QtFileChooser.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPanelWindow.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtTextMeasure.h"

namespace caplumina {

struct QtPlatform::Impl {
    explicit Impl(QSettings& settings) : windows(settings) {}
    SystemClock clock;
    StderrLog log;
    QtWindowSystem windows;
    QtScreens screens;
    QtFonts fonts;
    QtTextMeasure textMeasure;
    QtFileChooser fileChooser;
};

QtPlatform::QtPlatform(QApplication& app, Services services)
    : QtPlatform(app, std::move(services), QString()) {}

QtPlatform::QtPlatform(QApplication& app, Services services, const QString& settingsPath)
    : defaults_(settingsPath.isEmpty() ? std::make_unique<QtDefaults>()
                                       : std::make_unique<QtDefaults>(settingsPath)),
      app_(std::make_unique<QtApplication>(app)),
      impl_(std::make_unique<Impl>(defaults_->settings())) {
    platform_ = std::unique_ptr<Platform>(new Platform{
        impl_->clock, *defaults_, *app_, impl_->log, impl_->windows, impl_->screens, impl_->fonts,
        impl_->textMeasure, impl_->fileChooser, services.dialogs, services.workspace,
        services.statusBar, std::move(services.makeUpdater), std::move(services.makeSync)});
}

QtPlatform::~QtPlatform() = default;

} // namespace caplumina
