// The hover frame, its hints by key state, and keyboard sizing.

#include "core/Controller.h"
#include "overlay/PanelBackdropView.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

namespace caplumina {
namespace {

using test::TestPlatform;

const std::string kKeyHint = "Shortcuts active \u2014 \u2190\u2192/,. offset \u00b7 t background "
                             "\u00b7 \u00b1 font \u00b7 o open \u00b7 q quit";
const std::string kNotKeyHint = "Drag anywhere to move \u00b7 click once to enable shortcuts";

TEST(FrameVisibility, HoverAndKeyEventsTable) {
    enum Event { PointerIn, PointerOut, BecomeKey, ResignKey };
    struct Case {
        const char* name;
        std::vector<Event> events;
        double alpha;       // backdrop target after the last event
        std::string status; // status line after the last event ("" = untouched start hint)
        bool hintRenewed;   // hintUntil set 3 s from the last event
    } cases[] = {
        {"pointer in, not key", {PointerIn}, 1, kNotKeyHint, true},
        {"click while over", {PointerIn, BecomeKey}, 1, kKeyHint, true},
        {"key lost while over", {BecomeKey, PointerIn, ResignKey}, 1, kNotKeyHint, true},
        {"pointer in while key", {BecomeKey, PointerIn}, 1, kKeyHint, true},
        {"pointer out", {PointerIn, PointerOut}, 0, kNotKeyHint, false},
        {"key change elsewhere", {BecomeKey}, 0, "", false},
        {"in, out, in", {PointerIn, PointerOut, PointerIn}, 1, kNotKeyHint, true},
    };
    for (const Case& k : cases) {
        TestPlatform tp;
        Controller c(tp.platform(), std::nullopt);
        const std::string start = c.statusLabel->text();
        auto& backdrop = *tp.panel().views[0];
        tp.clock.now += 3.0; // the start hint has run out
        for (Event e : k.events) {
            tp.clock.now += 1.0;
            switch (e) {
            case PointerIn:
                backdrop.delegate.mouseEntered();
                break;
            case PointerOut:
                backdrop.delegate.mouseExited();
                break;
            case BecomeKey:
                tp.panel().setKey(true);
                break;
            case ResignKey:
                tp.panel().setKey(false);
                break;
            }
        }
        SCOPED_TRACE(k.name);
        ASSERT_FALSE(backdrop.animations.empty());
        EXPECT_EQ(backdrop.animations.back(), (std::pair<double, double>{k.alpha, 0.15}));
        EXPECT_EQ(backdrop.animations.size(), k.events.size()); // every event fades
        EXPECT_EQ(c.statusLabel->text(), k.status.empty() ? start : k.status);
        if (k.hintRenewed) {
            EXPECT_DOUBLE_EQ(c.hintUntil, tp.clock.now + 3.0);
        } else {
            EXPECT_LT(c.hintUntil, tp.clock.now + 3.0);
        }
        EXPECT_EQ(c.hovering, k.alpha == 1);
    }
}

TEST(FrameVisibility, AMessageKeepsItsTimeAndTheHoverHintWaitsForIt) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    auto& backdrop = *tp.panel().views[0];
    tp.clock.now += 5;
    c.showHint("Loaded a.srt \u00b7 3 cues");
    const double until = c.hintUntil;
    tp.clock.now += 0.5;
    backdrop.delegate.mouseEntered(); // the pointer is over the strip after a drop
    EXPECT_EQ(c.statusLabel->text(), "Loaded a.srt \u00b7 3 cues");
    EXPECT_EQ(c.hintUntil, until);
    EXPECT_EQ(backdrop.animations.back().first, 1); // the frame still shows at once
    tp.clock.now = until;
    c.tick();
    EXPECT_EQ(c.statusLabel->text(), "Loaded a.srt \u00b7 3 cues");
    tp.clock.now = until + 0.05; // the message is over: the hover hint takes its turn
    c.tick();
    EXPECT_EQ(c.statusLabel->text(), kNotKeyHint);
    EXPECT_DOUBLE_EQ(c.hintUntil, tp.clock.now + 3.0);
    // A hover hint gives way at once to the next hover event.
    tp.clock.now += 1;
    tp.panel().setKey(true);
    EXPECT_EQ(c.statusLabel->text(), kKeyHint);

    // The pointer gone before the message ended: no hover hint afterwards.
    tp.clock.now += 10;
    c.showHint("Timing offset +0.5s");
    backdrop.delegate.mouseEntered();
    backdrop.delegate.mouseExited();
    tp.clock.now += 3.1;
    c.tick();
    EXPECT_NE(c.statusLabel->text(), kKeyHint);
    EXPECT_NE(c.statusLabel->text(), kNotKeyHint);
}

TEST(InputRegion, WholeWhilePointedAtElseTheDrawnParts) {
    TestPlatform tp;
    Controller c(tp.platform(), std::nullopt);
    auto& backdrop = *tp.panel().views[0];
    c.statusLabel->setText("\u25b6 Episode 1");
    c.render("Hello", false);
    ASSERT_TRUE(tp.panel().inputRegion);
    const std::vector<Rect> parts = *tp.panel().inputRegion;
    ASSERT_EQ(parts.size(), 2u); // the text block and the status line
    EXPECT_EQ(parts[1], c.statusLabel->textBounds());
    // The text block is centred, starts under the label and is narrower than the strip.
    EXPECT_NEAR(parts[0].midX(), c.winW / 2, 0.5);
    EXPECT_LT(parts[0].y, 26);
    EXPECT_LT(parts[0].width, c.winW - 60);
    backdrop.delegate.mouseEntered();
    EXPECT_FALSE(tp.panel().inputRegion); // all of it, for a drag or a drop
    backdrop.delegate.mouseExited();
    EXPECT_EQ(*tp.panel().inputRegion, parts);

    // On the band the band is the drawn part; with nothing shown only the status line.
    c.bgMode = 1;
    c.curText.reset();
    c.render("Hello", false);
    ASSERT_EQ(tp.panel().inputRegion->size(), 2u);
    EXPECT_EQ(tp.panel().inputRegion->at(0), tp.panel().views[1]->frame());
    c.render("", false);
    EXPECT_EQ(*tp.panel().inputRegion, std::vector<Rect>{c.statusLabel->textBounds()});
}

TEST(Resize, ClampsAtTheMinimumAndKeepsTheBottomLeftCorner) {
    struct Case {
        Size start;
        std::vector<std::pair<double, double>> steps;
        Size end;
    } cases[] = {
        {{350, 125}, {{-60, 0}}, {320, 125}},
        {{612, 100}, {{0, -30}}, {612, 90}},
        {{612, 125}, {{60, 0}, {60, 0}, {60, 0}, {60, 0}}, {852, 125}},
        {{612, 125}, {{0, 30}}, {612, 155}},
        {{320, 90}, {{-60, -30}}, {320, 90}},
        {{2000, 125}, {{60, 0}}, {2060, 125}}, // no maximum
    };
    for (const Case& k : cases) {
        TestPlatform tp;
        tp.screens.visible = {{0, 0, 4000, 876}}; // room for the widest start
        Controller c(tp.platform(), std::nullopt);
        tp.panel().setFrame({414, 90, k.start.width, k.start.height}, true);
        for (const auto& [dw, dh] : k.steps) {
            c.curText = "cue";
            c.resize(dw, dh);
            EXPECT_FALSE(c.curText); // the next tick re-places the text
        }
        EXPECT_EQ(tp.panel().frame(), (Rect{414, 90, k.end.width, k.end.height}));
        EXPECT_EQ(c.winW, k.end.width);
        EXPECT_EQ(c.winH, k.end.height);
        EXPECT_EQ(c.statusLabel->frame(), (Rect{0, 4, k.end.width, 17}));
        EXPECT_FALSE(tp.defaults.stored.count("FontSize")); // nothing stored but the frame
        EXPECT_EQ(tp.windows.savedFrames["CapluminaPanel"], tp.panel().frame());
    }
}

} // namespace
} // namespace caplumina
