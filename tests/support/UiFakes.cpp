/*
 * Plays the user's side of the preferences view, the alerts and the menu-bar item. Methods that
 * stand for a user's gesture change the stored value first and only then call the matching action,
 * so a handler that reads the view back finds the new value. Both factories keep a raw pointer to
 * the fake they build and give its ownership to the caller, so a recorded pointer is usable only
 * while the caller keeps that object alive.
 */
#include "support/UiFakes.h"

#include <algorithm>

namespace caplumina::test {

FakePreferencesView::FakePreferencesView(PreferencesContent s, PreferencesViewActions a)
    : content(std::move(s)), actions(std::move(a)) {
    // Reads `content`, since `s` has been moved from. Start values are copied as given; only later
    // sets are clamped.
    for (std::size_t i = 0; i < sliders.size(); ++i)
        sliders[i] = content.sliders[i].value;
    folder = content.folderText;
    secondSizeValue = content.secondRow.size.value;
}

void FakePreferencesView::setSecondSize(double v) {
    secondSizeValue =
        std::clamp(v, content.secondRow.size.minValue, content.secondRow.size.maxValue);
}

void FakePreferencesView::dragSecondSize(double v) {
    setSecondSize(v);
    actions.secondSizeChanged();
}

void FakePreferencesView::clickSecondShown() {
    secondShownValue = !secondShownValue;
    actions.secondShownChanged();
}

void FakePreferencesView::setSliderValue(PreferenceSlider s, double v) {
    const SliderSetup& r = content.sliders[index(s)];
    sliders[index(s)] = std::clamp(v, r.minValue, r.maxValue);
}

void FakePreferencesView::drag(PreferenceSlider s, double v) {
    setSliderValue(s, v);
    switch (s) {
    case PreferenceSlider::Font:
        actions.fontChanged();
        break;
    case PreferenceSlider::Stroke:
        actions.strokeChanged();
        break;
    case PreferenceSlider::Alpha:
        actions.alphaChanged();
        break;
    }
}

void FakePreferencesView::pick(long i) {
    background = i;
    actions.bgChanged();
}

void FakePreferencesView::selectPlayer(long i) {
    // An index outside the list, such as -1, or 2 with two items, clears both the selection and
    // the text.
    const bool valid = i >= 0 && i < long(playerItems.size());
    playerSelected = valid ? i : -1;
    player = valid ? playerItems[std::size_t(i)] : std::string();
}

void FakePreferencesView::pickPlayer(long i) {
    selectPlayer(i);
    actions.playerChanged();
}

void FakePreferencesView::typePlayer(const std::string& text) {
    setPlayerText(text);
    actions.playerChanged();
}

long RecordingDialogs::runModal(const Alert& alert) {
    alerts.push_back(alert);
    if (answers.empty())
        return alertFirstButtonReturn;
    const long a = answers.front();
    answers.pop_front();
    return a;
}

std::unique_ptr<PreferencesView>
RecordingDialogs::createPreferencesView(const PreferencesContent& content,
                                        PreferencesViewActions actions) {
    auto v = std::make_unique<FakePreferencesView>(content, std::move(actions));
    preferencesViews.push_back(v.get());
    return v;
}

// Descends one menu level per title and skips separators. An empty path gives null. The result
// points into `menu`, so it does not outlive the next setMenu().
const MenuItem* FakeStatusItem::find(const std::vector<std::string>& path) const {
    const std::vector<MenuItem>* items = &menu.items;
    const MenuItem* found = nullptr;
    for (const std::string& title : path) {
        auto it = std::find_if(items->begin(), items->end(),
                               [&](const MenuItem& m) { return !m.separator && m.title == title; });
        if (it == items->end())
            return nullptr;
        found = &*it;
        items = &it->submenu;
    }
    return found;
}

std::unique_ptr<StatusItem> RecordingStatusBar::createStatusItem(double length) {
    lengths.push_back(length);
    auto item = std::make_unique<FakeStatusItem>();
    item->shown = trayAvailable;
    items.push_back(item.get());
    return item;
}

} // namespace caplumina::test
