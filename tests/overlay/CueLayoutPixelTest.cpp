// Cues on a real Qt panel: every line of a tall cue is drawn whole, and each
// line runs in its own direction. Fonts are named here and must be installed
// (scripts/setup-debian.sh --test installs them): DejaVu Sans, Noto Sans
// Hebrew, Noto Sans Arabic, and the body face the program picks, Noto Sans CJK SC.

#include "QtTestApp.h"
#include "core/Controller.h"
#include "overlay/SubtitlePanel.h"
#include "overlay/SubtitleTextView.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtPanelWindow.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTextMeasure.h"
#include "platform/qt/SettingsStore.h"
#include "support/Fakes.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace caplumina {
namespace {

// Where Debian's packages put the faces: a family the system's font
// configuration does not show (a test run that sees one set of fonts only) is
// loaded from its files, so the pixels never depend on the configuration.
const std::map<std::string, std::vector<const char*>> kFontFiles{
    {"DejaVu Sans",
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}},
    {"Noto Sans Hebrew", {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"}},
    {"Noto Sans Arabic", {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"}},
    {"Noto Sans CJK SC",
     {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"}},
};

void requireFamilies(std::initializer_list<const char*> families) {
    test::qtTestApp();
    for (const char* f : families) {
        if (!QFontDatabase::families().contains(QString::fromUtf8(f)))
            for (const char* file : kFontFiles.at(f))
                QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        ASSERT_TRUE(QFontDatabase::families().contains(QString::fromUtf8(f)))
            << f << " is not installed (scripts/setup-debian.sh --test installs it)";
    }
}

/// The controller on a real Qt panel, with fakes for everything but fonts,
/// text and windows.
struct QtPanelFixture {
    test::TestPlatform tp;
    QtFonts fonts;
    QtTextMeasure measure;
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("s.ini")};
    QtWindowSystem windows{settings};
    Platform platform;
    std::unique_ptr<Controller> c;

    QtPanelFixture(long long bg, double font, const std::string& savedFrame = "")
        : platform{tp.platformWith({&windows, &fonts, &measure})} {
        test::qtTestApp();
        tp.defaults.stored["BGMode"] = bg;
        tp.defaults.stored["FontSize"] = font;
        if (!savedFrame.empty())
            settings.setValue("CapluminaPanel", QString::fromStdString(savedFrame));
        c = std::make_unique<Controller>(platform, std::nullopt);
    }
    QtPanelWindow& window() { return static_cast<QtPanelWindow&>(c->panel->window()); }

    /// The whole panel as shown, after `text` was rendered.
    QImage shot(const std::string& text) {
        c->statusLabel->setText("");
        c->render(text, false);
        QApplication::processEvents();
        QWidget& w = window().widget();
        QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }
};

/// Rows holding white glyph pixels, grouped into runs of rows: one per line.
std::vector<std::pair<int, int>> whiteBands(const QImage& img) {
    std::vector<std::pair<int, int>> bands; // first row, row count
    for (int y = 0; y < img.height(); ++y) {
        bool white = false;
        for (int x = 0; x < img.width() && !white; ++x) {
            const QColor c = img.pixelColor(x, y);
            white = c.alpha() > 230 && c.red() > 230 && c.green() > 230 && c.blue() > 230;
        }
        if (!white)
            continue;
        if (!bands.empty() && bands.back().first + bands.back().second == y)
            ++bands.back().second;
        else
            bands.emplace_back(y, 1);
    }
    return bands;
}

TEST(CuePixels, EveryLineOfATallCueIsDrawnWhole) {
    requireFamilies({"Noto Sans CJK SC"});
    const std::string longLine = "THE LAST TRAIN LEAVES AT MIDNIGHT SO WE HAVE TO HURRY IF WE "
                                 "WANT TO CATCH IT BEFORE THE STATION CLOSES FOR THE NIGHT";
    struct Case {
        const char* name;
        long long bg;
        double font;
        std::string frame; // saved frame, empty: the first one
        std::string text;
    } cases[] = {
        {"three lines at 28", 0, 28, "", "TOP LINE\nMIDDLE LINE\nBOTTOM LINE"},
        {"three lines on the band", 1, 28, "", "TOP LINE\nMIDDLE LINE\nBOTTOM LINE"},
        {"a long line wrapping", 0, 28, "", longLine},
        {"a wrapped long line at 42", 0, 42, "", longLine},
        {"two lines at 42", 0, 42, "", "WHERE WERE YOU\nLAST NIGHT"},
        {"two lines at the minimum size", 0, 28, "414 90 320 90", "WHERE WERE YOU\nLAST NIGHT"},
        {"a long Chinese line", 0, 28, "",
         "\u6211\u4eec\u5fc5\u987b\u5728\u5348\u591c\u4e4b\u524d\u8d76\u5230\u8f66\u7ad9"
         "\u5426\u5219\u6700\u540e\u4e00\u73ed\u706b\u8f66\u5c31\u8981\u5f00\u8d70\u4e86"
         "\u6211\u4eec\u5c31\u53ea\u80fd\u5728\u8fd9\u91cc\u7b49\u5230\u660e\u5929\u65e9"
         "\u4e0a"},
        // The strip's top at the top of the screen's visible area: set smaller.
        {"three lines with no room above", 0, 28, "414 751 612 125",
         "TOP LINE\nMIDDLE LINE\nBOTTOM LINE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QtPanelFixture f(k.bg, k.font, k.frame);
        const QImage img = f.shot(k.text);
        // The lines the text engine lays out, measured alone at the size drawn.
        const AttributedText& fill = f.c->label->layers.back();
        const double w = f.c->label->view().frame().width;
        const double lineH =
            f.measure.boundingRect(AttributedText("X", fill.runs[0].attributes), {w, 2000}).height;
        const int lines =
            static_cast<int>(std::lround(f.measure.boundingRect(fill, {w, 2000}).height / lineH));
        EXPECT_GE(lines, 2);
        const auto bands = whiteBands(img);
        if (static_cast<int>(bands.size()) != lines || bands.empty()) {
            ADD_FAILURE() << bands.size() << " lines drawn of " << lines;
            continue;
        }
        // The first line does not touch the top edge and is as tall as the others.
        EXPECT_GE(bands.front().first, 4);
        int tallest = 0;
        for (const auto& b : bands)
            tallest = std::max(tallest, b.second);
        EXPECT_GE(bands.front().second, tallest * 0.7);
        if (k.bg == 1) {
            // The band's dark top edge lies inside the window too.
            int bandTop = -1;
            for (int y = 0; y < img.height() && bandTop < 0; ++y)
                if (img.pixelColor(img.width() / 2, y).alpha() > 150)
                    bandTop = y;
            EXPECT_GE(bandTop, 2);
        }
        // The user's frame and the saved one stay as they were.
        EXPECT_EQ(f.c->panel->window().frame().height, k.frame.empty() ? 125 : f.c->winH);
    }
}

TEST(CuePixels, ASignAtTheTopAndTwoSpeakersBelowAllShow) {
    requireFamilies({"Noto Sans CJK SC"});
    for (long long bg : {0LL, 1LL}) {
        SCOPED_TRACE(bg);
        QtPanelFixture f(bg, 28);
        f.c->statusLabel->setText("");
        ShownCues shown;
        shown.top.text = "SIGN";
        shown.bottom.text = "WHO\nME";
        f.c->render(shown, false);
        QApplication::processEvents();
        QWidget& w = f.window().widget();
        QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // Three lines: the sign near the top edge, the two speakers near the bottom.
        const auto bands = whiteBands(img);
        ASSERT_EQ(bands.size(), 3u);
        EXPECT_LT(bands[0].first, 30);
        EXPECT_GT(bands[2].first + bands[2].second, img.height() - 50);
        EXPECT_GT(bands[1].first - (bands[0].first + bands[0].second), 12); // apart
        EXPECT_EQ(f.c->panel->window().frame().height, 125); // the user's frame stays
    }
}

/// A text of runs, each in its own face.
AttributedText runs(std::initializer_list<std::pair<const char*, const char*>> parts) {
    AttributedText t;
    for (const auto& [text, family] : parts) {
        TextAttributes a;
        a.font = Font{family, 28, FontWeight::Regular};
        a.paragraph = ParagraphStyle{TextAlignment::Center};
        a.foreground = Color::white(1, 1);
        t.append(text, a);
    }
    return t;
}

/// The inked box of run `i` in a block laid out 552 wide.
QRectF runBox(const AttributedText& text, std::size_t i) {
    return blockOutline(text, 552).runs.at(i).path.boundingRect();
}

TEST(CueBidi, EachLineRunsInTheDirectionOfItsFirstStrongCharacter) {
    requireFamilies({"DejaVu Sans", "Noto Sans Hebrew", "Noto Sans Arabic"});
    const char* he = "Noto Sans Hebrew";
    const char* ar = "Noto Sans Arabic";
    const char* la = "DejaVu Sans";
    struct Case {
        const char* name;
        AttributedText text;
        std::size_t mark, word; // run indexes: the punctuation and the words it ends
        bool markLeft;          // the mark stands left of the words
    } cases[] = {
        {"Hebrew question",
         runs({{"\u05d0\u05d9\u05e4\u05d4 \u05d4\u05d9\u05d9\u05ea "
                "\u05d0\u05ea\u05de\u05d5\u05dc \u05d1\u05dc\u05d9\u05dc\u05d4",
                he},
               {"?", he}}),
         1, 0, true},
        {"Hebrew exclamations", runs({{"\u05e9\u05dc\u05d5\u05dd", he}, {"!!!", he}}), 1, 0, true},
        {"Arabic exclamations", runs({{"\u0645\u0631\u062d\u0628\u0627", ar}, {"!!!", ar}}), 1, 0,
         true},
        {"Arabic question mark",
         runs({{"\u0643\u064a\u0641 \u062d\u0627\u0644\u0643", ar}, {"\u061f", ar}}), 1, 0, true},
        {"Latin first: the mark goes right",
         runs({{"Hello ", la}, {"\u05e9\u05dc\u05d5\u05dd", he}, {"!", la}}), 2, 1, false},
        {"Hebrew first: the mark goes left, past the Latin word",
         runs({{"\u05e9\u05dc\u05d5\u05dd ", he}, {"Hello", la}, {"!", la}}), 2, 1, true},
        {"a Latin line, then a Hebrew one",
         runs({{"Where were you?\n", la}, {"\u05e9\u05dc\u05d5\u05dd", he}, {"!!!", he}}), 2, 1,
         true},
        {"a Hebrew line, then a Latin one",
         runs({{"\u05e9\u05dc\u05d5\u05dd!!!\n", he}, {"Hello", la}, {"!!!", la}}), 2, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QRectF mark = runBox(k.text, k.mark);
        const QRectF word = runBox(k.text, k.word);
        ASSERT_FALSE(mark.isEmpty());
        ASSERT_FALSE(word.isEmpty());
        if (k.markLeft)
            EXPECT_LT(mark.right(), word.left() + 1);
        else
            EXPECT_GT(mark.left(), word.right() - 1);
        // Same line, side by side: their vertical spans overlap.
        EXPECT_LT(mark.top(), word.bottom());
        EXPECT_GT(mark.bottom(), word.top());
    }
    // A Hebrew line is still centred like any other.
    const AttributedText centred = runs({{"\u05e9\u05dc\u05d5\u05dd!!!", he}});
    const QRectF box = runBox(centred, 0);
    EXPECT_NEAR(box.center().x(), 276, 4);
}

} // namespace
} // namespace caplumina
