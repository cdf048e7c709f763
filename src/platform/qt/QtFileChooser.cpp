/*
 * Turns the panel options into a modal QFileDialog and returns the accepted paths, or nullopt when
 * the dialog is dismissed.
 */
#include "platform/qt/QtFileChooser.h"

#include <QFileDialog>

namespace caplumina {

std::string nameFilter(const std::vector<std::string>& extensions) {
    // Without this, no extensions would give the filter "Subtitles ()"; the empty string makes
    // runOpenPanel set no filter at all.
    if (extensions.empty())
        return {};
    std::string patterns;
    for (const std::string& e : extensions) {
        const QString lower = QString::fromStdString(e).toLower();
        // Case-sensitive file systems: list both cases so "Movie.SRT" shows.
        for (const QString& v : {lower, lower.toUpper()}) {
            if (!patterns.empty())
                patterns += ' ';
            // Extensions come without their dot: "srt" gives "*.srt", while ".srt" would give
            // "*..srt".
            patterns += "*." + v.toStdString();
        }
    }
    return "Subtitles (" + patterns + ")";
}

std::optional<std::vector<std::string>>
QtFileChooser::runOpenPanel(const OpenPanelOptions& options) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directories can be picked only when files cannot: with both allowed the dialog picks files.
    // In directory mode allowsMultipleSelection has no effect.
    if (options.canChooseDirectories && !options.canChooseFiles)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
    if (const std::string f = nameFilter(options.allowedExtensions); !f.empty())
        dialog.setNameFilter(QString::fromStdString(f));
    if (!options.title.empty())
        dialog.setWindowTitle(QString::fromStdString(options.title));
    if (!options.directory.empty())
        dialog.setDirectory(QString::fromStdString(options.directory));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& p : dialog.selectedFiles())
        paths.push_back(p.toStdString());
    return paths;
}

} // namespace caplumina
