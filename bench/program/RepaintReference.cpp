// The reference beside the program's CPU figures: a plain Qt window of the
// panel's size that repaints all of itself 20 times a second (a fill and one
// line of text), with nothing else to do.
//
//   repaint_reference

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Repainting final : public QWidget {
public:
    Repainting() {
        resize(612, 125);
        setWindowTitle("repaint reference");
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
        timer_.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(30, 30, 30));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QString("frame %1").arg(frame_));
    }

private:
    QTimer timer_;
    long frame_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Repainting window;
    window.show();
    return QApplication::exec();
}
