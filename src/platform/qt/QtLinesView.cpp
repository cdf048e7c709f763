/*
 * Shows timed lines in a searchable table window and reports which one is clicked. The rows lie in
 * a table model, and a filter proxy between it and the table hides those that do not match the
 * search. Row numbers given to the view or reported by it count all rows, so they are mapped
 * whenever they cross the proxy. New rows clear the current one, so the current row has to be set
 * again after them.
 */
#include "platform/qt/QtLinesView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

namespace caplumina {

namespace {

// Keeps the rows and answers for one cell at a time. The current row is marked through the colour
// roles, because the table's own selection is switched off.
class LinesModel final : public QAbstractTableModel {
public:
    enum Column { Time, Text, Second, ColumnCount };

    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: a valid parent is a cell, and cells have no rows beneath them.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
            return {};
        const LineRow& row = rows_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case Time:
                return QString::fromStdString(row.time);
            case Text:
                return QString::fromStdString(row.text);
            case Second:
                return QString::fromStdString(row.second);
            default:
                return {};
            }
        }
        // The mark belongs to the row in the model, so it stays on its line however the search
        // moves that line in the table.
        if (current_ && static_cast<std::size_t>(index.row()) == *current_) {
            const QPalette palette = QApplication::palette();
            if (role == Qt::BackgroundRole)
                return palette.color(QPalette::Highlight);
            if (role == Qt::ForegroundRole)
                return palette.color(QPalette::HighlightedText);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Time:
            return QStringLiteral("Time");
        case Text:
            return QStringLiteral("Line");
        case Second:
            return QStringLiteral("Second track");
        default:
            return {};
        }
    }

    void setRows(std::vector<LineRow> rows) {
        // The reset makes the proxy and the table drop their indexes into the old rows. The
        // current row is cleared before the reset ends, so the new rows are never drawn with the
        // old mark.
        beginResetModel();
        rows_ = std::move(rows);
        current_.reset();
        endResetModel();
    }
    bool hasSecond() const {
        for (const LineRow& r : rows_)
            if (!r.second.empty())
                return true;
        return false;
    }
    void setCurrent(std::optional<std::size_t> row) {
        // A row past the end counts as none: with 3 rows, row 3 just removes the mark.
        if (row && *row >= rows_.size())
            row.reset();
        const std::optional<std::size_t> old = current_;
        current_ = row;
        // Both rows need a repaint: going from 4 to 5, row 4 loses its colours and row 5 gains
        // them.
        for (const auto& r : {old, row})
            if (r)
                emit dataChanged(index(static_cast<int>(*r), 0),
                                 index(static_cast<int>(*r), ColumnCount - 1));
    }

private:
    std::vector<LineRow> rows_;
    std::optional<std::size_t> current_;
};

class QtLinesView final : public LinesView {
public:
    QtLinesView() {
        window_.setWindowTitle(QStringLiteral("List of Lines \u2014 Caplumina"));
        window_.resize(640, 520);
        search_.setPlaceholderText(QStringLiteral("Search"));
        search_.setClearButtonEnabled(true);
        filter_.setSourceModel(&model_);
        filter_.setFilterCaseSensitivity(Qt::CaseInsensitive);
        filter_.setFilterKeyColumn(-1); // every column
        table_.setModel(&filter_);
        table_.setSelectionMode(QAbstractItemView::NoSelection);
        table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_.setWordWrap(false);
        table_.setShowGrid(false);
        table_.verticalHeader()->hide();
        // Fixed sizes: nothing measures all rows, so thousands open at once.
        table_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table_.verticalHeader()->setDefaultSectionSize(table_.fontMetrics().height() + 6);
        table_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        table_.horizontalHeader()->setStretchLastSection(true);
        // Wide enough for a time such as "0:00:00" in the table's font, with 16 pixels to spare.
        table_.setColumnWidth(LinesModel::Time,
                              table_.fontMetrics().horizontalAdvance("0:00:00") + 16);
        table_.setColumnWidth(LinesModel::Text, 300);
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(&search_);
        layout->addWidget(&table_);
        QObject::connect(&search_, &QLineEdit::textChanged, &window_, [this](const QString& text) {
            filter_.setFilterFixedString(text);
            // A changed filter moves the rows that remain, so the current one may have left the
            // visible part.
            keepCurrentInView();
        });
        QObject::connect(&table_, &QTableView::clicked, &window_, [this](const QModelIndex& index) {
            // The clicked index counts only the rows shown: if the search leaves rows 2 and 7, a
            // click on the second one arrives as row 1 and maps back to 7.
            const QModelIndex source = filter_.mapToSource(index);
            // The flag is true only for a second-track cell that has text; a click on an empty one
            // reports the row with false.
            if (source.isValid() && onChosen)
                onChosen(static_cast<std::size_t>(source.row()),
                         source.column() == LinesModel::Second &&
                             !source.data().toString().isEmpty());
        });
    }

    void setRows(std::vector<LineRow> rows) override {
        model_.setRows(std::move(rows));
        current_.reset();
        // Decided anew for each set of rows, so the column comes back once any row has second
        // text.
        table_.setColumnHidden(LinesModel::Second, !model_.hasSecond());
    }
    void setCurrent(std::optional<std::size_t> row) override {
        current_ = row;
        model_.setCurrent(row);
        keepCurrentInView();
    }
    void present() override {
        window_.show();
        window_.raise();
        window_.activateWindow();
    }
    bool isShown() const override { return window_.isVisible(); }

private:
    void keepCurrentInView() {
        if (!current_)
            return;
        // The index is invalid when the search hides the row or the row is past the end; the table
        // then keeps its scroll position.
        const QModelIndex shown =
            filter_.mapFromSource(model_.index(static_cast<int>(*current_), 0));
        if (shown.isValid())
            table_.scrollTo(shown, QAbstractItemView::EnsureVisible);
    }

    // Must stay ahead of the search field and the table: the layout makes them children of this
    // window, and members are destroyed in reverse order, so both are gone before the window
    // deletes its remaining children.
    QWidget window_;
    QLineEdit search_;
    QTableView table_;
    LinesModel model_;
    QSortFilterProxyModel filter_;
    std::optional<std::size_t> current_;
};

} // namespace

// The window stays hidden until present() is called. The QApplication must exist by now, since the
// view holds widgets.
std::unique_ptr<LinesView> makeQtLinesView() {
    return std::make_unique<QtLinesView>();
}

} // namespace caplumina
