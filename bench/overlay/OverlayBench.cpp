// One frame of the wordmark (redrawn every 0.05 s while nothing plays) and of
// a two-line outlined cue, painted by the Qt canvas into a panel-sized image.
// Run with QT_QPA_PLATFORM=offscreen.

#include "overlay/SubtitleTextView.h"
#include "overlay/Wordmark.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtText.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

using namespace caplumina;

AttributedText title() {
    TextAttributes a;
    a.font = Font{"Nimbus Sans Narrow", 44, FontWeight::Bold, true};
    a.kerning = 4.0;
    a.foregroundFromContext = true;
    a.paragraph = ParagraphStyle{TextAlignment::Center};
    return AttributedText("CAPLUMINA", a);
}

std::vector<AttributedText> cue() {
    TextAttributes base;
    base.font = Font{"Noto Sans CJK SC", 28, FontWeight::Semibold};
    base.paragraph = ParagraphStyle{TextAlignment::Center};
    TextAttributes outline = base;
    outline.strokeColor = Color::white(0, 1);
    outline.strokeWidth = 7;
    outline.shadow = Shadow{Color::white(0, 0.7), 2.5, {0, -1}};
    TextAttributes fill = base;
    fill.foreground = Color::white(1, 1);
    const std::string text =
        "Where were you last night?\n\u6628\u665a\u4f60\u53bb\u54ea\u513f\u4e86\uff1f";
    return {AttributedText(text, outline), AttributedText(text, fill)};
}

void drawFrames(benchmark::State& state, SubtitleTextView& view, QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    TextOutlineCache cache; // as the panel's view keeps it
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        QtCanvas canvas(p, QSizeF(size), 1.0, &cache);
        view.draw(canvas, {0, 0, double(size.width()), double(size.height())});
        benchmark::DoNotOptimize(img.constBits());
    }
}

// The wordmark from scratch, every pass, as drawn before the view kept pictures.
void BM_WordmarkFromScratch(benchmark::State& state) {
    SubtitleTextView view;
    view.layers = {title()};
    view.brandMode = true;
    view.brandPhase = 0.1; // with the sheen: the most work
    const QSize size(612, 97);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    TextOutlineCache cache;
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        QtCanvas canvas(p, QSizeF(size), 1.0, &cache);
        view.drawBrand(canvas, view.layers[0], {0, 0, double(size.width()), double(size.height())});
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_WordmarkFromScratch)->Unit(benchmark::kMillisecond);

// A frame as the view draws it from its pictures, while the sheen sweeps
// (phase 0.1) and while it is away (phase 0.5).
void BM_WordmarkFrame(benchmark::State& state) {
    SubtitleTextView view;
    view.layers = {title()};
    view.brandMode = true;
    view.brandPhase = static_cast<double>(state.range(0)) / 100;
    drawFrames(state, view, QSize(612, 97));
}
BENCHMARK(BM_WordmarkFrame)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// Sheen frames as the panel paints them: only the band the view marks, with
// the caches the panel's view keeps, onto what the frame before left.
void BM_WordmarkSheenBand(benchmark::State& state) {
    SubtitleTextView view;
    view.layers = {title()};
    view.brandMode = true;
    const QSize size(612, 97);
    const Rect bounds{0, 0, double(size.width()), double(size.height())};
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    TextOutlineCache cache;
    ClipCoverageCache clips;
    std::optional<wordmark::Placement> at;
    {
        QPainter p(&img);
        QtCanvas canvas(p, QSizeF(size), 1.0, &cache, &clips);
        view.draw(canvas, bounds); // records the view's pictures
        at = wordmark::place(canvas, view.layers[0], bounds);
    }
    double phase = 0.1;
    for (auto _ : state) {
        const double before = phase;
        phase = phase + 0.01 > 0.35 ? 0.1 : phase + 0.01;
        view.brandPhase = phase;
        const Rect r = wordmark::sheenChange(*at, before, phase);
        const QRect band =
            QRectF(r.minX(), size.height() - r.maxY(), r.width, r.height).toAlignedRect();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true); // as the panel's views paint
        p.setClipRect(band);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(band, Qt::transparent); // as a translucent window's backing store does
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QtCanvas canvas(p, QSizeF(size), 1.0, &cache, &clips);
        canvas.limitTo(band);
        view.draw(canvas, bounds);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_WordmarkSheenBand)->Unit(benchmark::kMicrosecond);

void BM_TwoLineCueFrame(benchmark::State& state) {
    SubtitleTextView view;
    view.layers = cue();
    drawFrames(state, view, QSize(552, 80));
}
BENCHMARK(BM_TwoLineCueFrame)->Unit(benchmark::kMillisecond);

// A new cue, drawn from scratch: its outline with the shadow's blur, and its
// fill (what the panel paints once a cue changes).
void BM_NewCueDraw(benchmark::State& state) {
    const std::vector<AttributedText> layers = cue();
    const QSize size(552, 80);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        TextOutlineCache cache; // a new cue's outlines are not in it yet
        img.fill(Qt::transparent);
        QPainter p(&img);
        QtCanvas canvas(p, QSizeF(size), 1.0, &cache);
        for (const AttributedText& layer : layers)
            canvas.drawText(layer, {0, 0, double(size.width()), double(size.height())});
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_NewCueDraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
