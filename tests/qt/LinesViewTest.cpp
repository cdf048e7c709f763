// The list of lines as a Qt window (offscreen): its rows, the search that
// filters them, the highlight, a click on a row; and checkable menu items.

#include "platform/StatusBar.h"
#include "platform/qt/QtLinesView.h"
#include "platform/qt/QtStatusBar.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <gtest/gtest.h>

namespace caplumina {
namespace {

QApplication& qapp() {
    static int argc = 1;
    static char name[] = "qt_lines_view_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app =
        new QApplication(argc, argv); // never destroyed, as Qt's statics go first
    return *app;
}

template <class W> W* findIn(const char* what) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (W* w = top->findChild<W*>())
                return w;
    ADD_FAILURE() << "no " << what;
    return nullptr;
}

TEST(QtLinesView, RowsSearchHighlightAndClick) {
    qapp();
    auto view = makeQtLinesView();
    std::vector<std::pair<std::size_t, bool>> chosen;
    view->onChosen = [&](std::size_t i, bool second) { chosen.emplace_back(i, second); };
    view->setRows({{"00:01", "Good morning", ""},
                   {"00:04", "How are you?", ""},
                   {"00:09", "Fine, thanks / and you?", ""}});
    EXPECT_FALSE(view->isShown());
    view->present();
    EXPECT_TRUE(view->isShown());
    QTableView* table = findIn<QTableView>("table");
    QLineEdit* search = findIn<QLineEdit>("search field");
    ASSERT_TRUE(table && search);
    QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data().toString(), "00:09");
    EXPECT_EQ(model->index(2, 1).data().toString(), "Fine, thanks / and you?");
    EXPECT_TRUE(table->isColumnHidden(2)); // no second track

    view->setCurrent(1);
    EXPECT_TRUE(model->index(1, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model->index(0, 1).data(Qt::BackgroundRole).isValid());

    search->setText("YOU");                  // any case
    ASSERT_EQ(model->rowCount(), 2);         // "How are you?" and "... and you?"
    emit table->clicked(model->index(1, 1)); // the second row shown is the file's third
    EXPECT_EQ(chosen, (std::vector<std::pair<std::size_t, bool>>{{2, false}}));
    search->clear();
    EXPECT_EQ(model->rowCount(), 3);

    view->setRows({{"00:01", "One", "Eins"}});
    EXPECT_FALSE(table->isColumnHidden(2));
    EXPECT_EQ(model->index(0, 2).data().toString(), "Eins");
    emit table->clicked(model->index(0, 2));
    EXPECT_EQ(chosen.back(), (std::pair<std::size_t, bool>{0, true}));
    view->setCurrent(5); // beyond the rows: no highlight, no failure
    EXPECT_FALSE(model->index(0, 1).data(Qt::BackgroundRole).isValid());
}

TEST(QtMenus, CheckableAndGreyedItems) {
    qapp();
    Menu menu;
    MenuItem on;
    on.title = "Pause at Each Line\u2019s End";
    on.checked = true;
    on.action = [] {};
    MenuItem off = on;
    off.checked = false;
    off.enabled = false;
    MenuItem plain;
    plain.title = "Copy Line";
    plain.action = [] {};
    menu.items = {on, off, plain};
    auto q = buildQMenu(menu);
    const QList<QAction*> actions = q->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isCheckable() && actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isCheckable() && !actions[1]->isChecked());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isCheckable());
}

TEST(QtMenus, AnItemThatReplacesItsOwnMenuOutlivesItsAction) {
    qapp();
    QtStatusItem item([] { return false; });
    int chosen = 0;
    Menu menu;
    MenuItem toggle;
    toggle.title = "Copy Each New Line";
    toggle.checked = false;
    toggle.action = [&] {
        ++chosen;
        Menu again = menu;
        again.items[0].checked = true;
        item.setMenu(again); // as a study toggle does, from inside its own action
    };
    menu.items = {toggle};
    item.setMenu(menu);
    QPointer<QMenu> first = item.menu();
    first->actions()[0]->trigger();
    EXPECT_EQ(chosen, 1);
    ASSERT_NE(item.menu(), first.data());
    EXPECT_TRUE(item.menu()->actions()[0]->isChecked());
    EXPECT_TRUE(first); // still there while its action returns
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // gone once back in the event loop
}

} // namespace
} // namespace caplumina
