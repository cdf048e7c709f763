// How fast the list of lines opens: from nothing to the window's first paint
// of its rows, with LINES lines (each with a second track's line beside it),
// then the cost of moving the highlight as playing goes on. Run it on a real
// display (under Xvfb with a window manager) or with QT_QPA_PLATFORM=offscreen.
//
//   lines_window_bench [LINES] [RUNS]      (default 5000 lines, 10 runs)

#include "platform/qt/QtLinesView.h"
#include "ui/LinesList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace caplumina;

/// Notes when a table view's viewport has painted.
class PaintSeen final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->parent() &&
            qobject_cast<QTableView*>(watched->parent()))
            painted = true;
        return false;
    }
};

std::vector<Cue> makeLines(int n, double offsetSeconds, const char* prefix) {
    std::vector<Cue> cues;
    cues.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double start = 1.0 + 2.5 * i + offsetSeconds;
        cues.push_back(Cue{start, start + 2.0,
                           std::string(prefix) + std::to_string(i) +
                               " \u4f60\u597d\uff0c\u4eca\u5929\u5929\u6c14\u5f88\u597d\u3002\n"
                               "Second row of the line"});
    }
    return cues;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = std::max(argc > 2 ? std::atoi(argv[2]) : 10, 2);
    const std::vector<Cue> first = makeLines(n, 0, "Line ");
    const std::vector<Cue> second = makeLines(n, 0.2, "Zweite ");
    std::vector<double> secondStarts;
    for (const Cue& c : second)
        secondStarts.push_back(c.start);

    // As in the running program, where the strip has painted text before the
    // list opens: a window with text is shown and painted first.
    {
        QLabel strip(QStringLiteral("\u4f60\u597d strip"));
        strip.show();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::vector<double> opens, highlights;
    for (int r = 0; r < runs; ++r) {
        PaintSeen seen;
        app.installEventFilter(&seen);
        QElapsedTimer clock;
        clock.start();
        auto view = makeQtLinesView();
        view->setRows(lineRows(first, second, secondStarts, TimeMapping{-1.5, 1.0, 0.5}));
        view->present();
        view->setCurrent(static_cast<std::size_t>(n / 2));
        while (!seen.painted && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        opens.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        app.removeEventFilter(&seen);

        // Playing on: the next line every call, each shown (kept in view, painted).
        QElapsedTimer steps;
        steps.start();
        const int moves = 200;
        for (int i = 0; i < moves; ++i) {
            view->setCurrent(static_cast<std::size_t>(n / 2 + i));
            QApplication::processEvents();
        }
        highlights.push_back(static_cast<double>(steps.nsecsElapsed()) / 1e6 / moves);
    }
    std::printf("lines %d, runs %d, platform %s\n", n, runs,
                qPrintable(QApplication::platformName()));
    // The first open also makes the process's first table view and line
    // edit, which the later opens find made.
    std::printf("open to first paint: first %.1f ms; then median %.1f ms, worst %.1f ms\n",
                opens.front(), median({opens.begin() + 1, opens.end()}),
                *std::max_element(opens.begin() + 1, opens.end()));
    std::printf("moving the highlight (kept in view, painted): median %.3f ms a line\n",
                median(highlights));
    return 0;
}
