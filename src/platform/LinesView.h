#pragma once
// The window with the list of lines: every line of the first track with its
// time and the second track's line beside it, the current one highlighted
// and kept in view, a search field that filters. The core hands over the
// rows and the current row; a click on a row comes back through onChosen.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct LineRow {
    std::string time;   // where the player shows it ("01:02")
    std::string text;   // the first track's line, its lines joined by " / "
    std::string second; // the second track's line at that moment, or empty
    bool operator==(const LineRow&) const = default;
};

class LinesView {
public:
    virtual ~LinesView() = default;
    /// Replaces every row (a new file, a new timing).
    virtual void setRows(std::vector<LineRow> rows) = 0;
    /// Highlights `row` (none: no line) and scrolls it into view when the
    /// search does not hide it.
    virtual void setCurrent(std::optional<std::size_t> row) = 0;
    /// Shows the window and brings it to the front.
    virtual void present() = 0;
    virtual bool isShown() const = 0;

    /// A click on the row at `index` of the rows given; `second` when it was
    /// on the second track's line.
    std::function<void(std::size_t index, bool second)> onChosen;
};

} // namespace caplumina
