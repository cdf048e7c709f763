/*
 * Resolves font names against Qt's font database, trying whole family names first and then a
 * family-hyphen-style name. The constructor fills the database on a background thread; lookups do
 * not join that thread, they simply call the same database.
 */
#include "platform/qt/QtFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace caplumina {

namespace {

/// The family without the foundry Qt appends to tell duplicates apart ("Nimbus Sans [urw]").
QString withoutFoundry(const QString& family) {
    const auto bracket = family.indexOf(QStringLiteral(" ["));
    return bracket > 0 ? family.left(bracket) : family;
}

QString squeezed(QString s) {
    s.remove(QChar(' '));
    return s.toLower();
}

// Tests run from heaviest to lightest, so a weight between two steps takes the lower one: 850
// gives Heavy, and Medium (500) gives Regular.
FontWeight fromQtWeight(int w) {
    if (w >= QFont::Black)
        return FontWeight::Black;
    if (w >= QFont::ExtraBold)
        return FontWeight::Heavy;
    if (w >= QFont::Bold)
        return FontWeight::Bold;
    if (w >= QFont::DemiBold)
        return FontWeight::Semibold;
    return FontWeight::Regular;
}

} // namespace

QtFonts::QtFonts() {
    // Qt's font database is locked by each of its calls, and filled by the first.
    fill_.start("caplumina-fonts", [](StopToken) { (void)QFontDatabase::families(); });
}

std::optional<Font> QtFonts::fontNamed(const std::string& name, double pointSize) const {
    const QString wanted = QString::fromStdString(name);
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (withoutFoundry(family).compare(wanted, Qt::CaseInsensitive) == 0)
            return Font{family.toStdString(), pointSize, FontWeight::Regular, false};
    }
    // Splitting at the last hyphen keeps hyphens inside the family part.
    // "DejaVuSans-CondensedBold" becomes "dejavusans" and "condensedbold", which match "DejaVu
    // Sans" and "Condensed Bold" once squeezed.
    const auto dash = wanted.lastIndexOf(QChar('-'));
    if (dash <= 0)
        return std::nullopt;
    const QString familyPart = squeezed(wanted.left(dash));
    const QString stylePart = squeezed(wanted.mid(dash + 1));
    for (const QString& family : families) {
        if (squeezed(withoutFoundry(family)) != familyPart)
            continue;
        for (const QString& style : QFontDatabase::styles(family)) {
            if (squeezed(style) != stylePart)
                continue;
            // The family goes out as Qt spells it, foundry included, so it still names the one
            // duplicate that had the style.
            Font f{family.toStdString(), pointSize,
                   fromQtWeight(QFontDatabase::weight(family, style)),
                   style.contains("Condensed", Qt::CaseInsensitive) ||
                       style.contains("Narrow", Qt::CaseInsensitive)};
            return f;
        }
    }
    return std::nullopt;
}

Font QtFonts::systemFont(double pointSize, FontWeight weight) const {
    return Font{"", pointSize, weight, false};
}

} // namespace caplumina
