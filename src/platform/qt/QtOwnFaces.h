#pragma once
// Parts of a text that Qt 6.4's own choice of faces draws wrong, each given
// a face of its own: emoji sequences the colour emoji face, Latin, Greek and
// Cyrillic letters that carry combining marks a face that places them, and
// the quotes and dashes of Western text a face that does not set them
// full-width as the CJK body faces do.

#include <QString>
#include <vector>

namespace caplumina {

/// UTF-16 offsets of a part, and the family to set it in (the run's own face behind it).
struct OwnFace {
    int begin = 0, length = 0;
    QString family;
};

/// `text` as it is laid out (emoji selectors inside emoji sequences left
/// out), and its parts that want a face of their own, in order, into `faces`.
QString withOwnFaces(const QString& text, std::vector<OwnFace>& faces);

} // namespace caplumina
