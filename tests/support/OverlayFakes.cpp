/*
 * Turns drawing calls into a list of ops that tests can inspect. The state setters only change the
 * current state, and each draw call copies that state into a new op, so later setter calls leave
 * recorded ops as they were. One stack holds saved states; a separate pair of stacks holds the op
 * lists and parts of open pictures, so pictures can nest. Drawing a finished picture adds one op
 * with its id, not its contents.
 */
#include "support/OverlayFakes.h"

#include <algorithm>

namespace caplumina::test {

void RecordingCanvas::save() {
    stack_.push_back(st_);
    ++saves;
    // Measured after the push, so two nested saves give 2, and the value stays 2 once both are
    // restored.
    maxDepth = std::max(maxDepth, static_cast<int>(stack_.size()));
}

void RecordingCanvas::restore() {
    ++restores;
    // An unmatched restore is counted but leaves the state alone.
    if (!stack_.empty()) {
        st_ = stack_.back();
        stack_.pop_back();
    }
}

RecordingCanvas::Op RecordingCanvas::op(const std::string& name) const {
    Op o;
    o.name = name;
    o.fill = st_.fill;
    o.stroke = st_.stroke;
    o.lineWidth = st_.lineWidth;
    o.blend = st_.blend;
    o.mode = st_.mode;
    o.textPosition = st_.textPosition;
    o.shadowed = st_.shadowed;
    return o;
}

void RecordingCanvas::fillRect(const Rect& r) {
    Op o = op("fillRect");
    o.rect = r;
    ops.push_back(o);
}

void RecordingCanvas::fillPath(const Path& p) {
    Op o = op("fillPath");
    o.path = p;
    ops.push_back(o);
}

void RecordingCanvas::strokePath(const Path& p) {
    Op o = op("strokePath");
    o.path = p;
    ops.push_back(o);
}

void RecordingCanvas::drawGradientInRect(const Color& start, const Color& end, const Rect& r) {
    Op o = op("gradientInRect");
    o.a = start;
    o.b = end;
    o.rect = r;
    ops.push_back(o);
}

void RecordingCanvas::drawLinearGradient(const std::vector<GradientStop>& stops, const Point& from,
                                         const Point& to) {
    Op o = op("linearGradient");
    o.stops = stops;
    o.from = from;
    o.to = to;
    ops.push_back(o);
}

Rect RecordingCanvas::lineGlyphBounds(const AttributedText& line) {
    const std::string s = line.string();
    // Counts bytes, not characters: "a b" has 2, so it is 60 wide at the default 30.
    const auto inked = std::count_if(s.begin(), s.end(), [](char c) { return c != ' '; });
    if (inked == 0)
        return {};
    return {1, -2, glyphWidthPerChar * static_cast<double>(inked), glyphHeight};
}

void RecordingCanvas::drawLine(const AttributedText& line) {
    Op o = op("drawLine");
    o.text = line.string();
    ops.push_back(o);
}

void RecordingCanvas::drawText(const AttributedText& text, const Rect& rect) {
    Op o = op("drawText");
    o.text = text.string();
    o.rect = rect;
    ops.push_back(o);
}

bool RecordingCanvas::beginPicture() {
    if (!keepsPictures)
        return false;
    // The canvas's own ops wait here while the picture collects into an empty list; the drawing
    // state carries on unchanged.
    recording_.push_back(std::move(ops));
    recordingParts_.push_back(std::nullopt);
    ops.clear();
    return true;
}

bool RecordingCanvas::beginPictureOfShownPart() {
    // The part is tested first because beginPicture opens a recording, which would stay open if
    // this failed afterwards.
    if (!shownPart || !beginPicture())
        return false;
    recordingParts_.back() = shownPart;
    return true;
}

std::shared_ptr<const CanvasPicture> RecordingCanvas::endPicture() {
    if (recording_.empty())
        return nullptr;
    auto pic = std::make_shared<Picture>();
    // Ids start at 1, so 0 in an op means no picture of this type.
    pic->id = ++picturesMade;
    pic->surface = surface;
    pic->owner = this;
    // The picture must take its ops before the outer list comes back on top of them.
    pic->ops = std::move(ops);
    pic->part = recordingParts_.back();
    ops = std::move(recording_.back());
    recording_.pop_back();
    recordingParts_.pop_back();
    return pic;
}

bool RecordingCanvas::canDraw(const CanvasPicture& picture) const {
    const auto* pic = dynamic_cast<const Picture*>(&picture);
    // A picture of part 2 needs `shownPart` to be 2; one of the whole surface suits any part.
    return pic && pic->owner == this && pic->surface == surface &&
           (!pic->part || pic->part == shownPart);
}

void RecordingCanvas::drawPicture(const CanvasPicture& picture) {
    Op o = op("drawPicture");
    if (const auto* pic = dynamic_cast<const Picture*>(&picture))
        o.picture = pic->id;
    ops.push_back(o);
}

std::vector<RecordingCanvas::Op> RecordingCanvas::named(const std::string& name) const {
    std::vector<Op> out;
    for (const Op& o : ops)
        if (o.name == name)
            out.push_back(o);
    return out;
}

} // namespace caplumina::test
