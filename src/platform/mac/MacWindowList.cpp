/*
 * Copies the window server's current list and turns its dictionaries into WindowInfo records in
 * the same order. The helpers check the Core Foundation type of a value before casting it, so a
 * member of the wrong type becomes an absent one, and windowRecord() then judges plain C++ values.
 * The list is owned until the call returns; the items and members read from it are borrowed and
 * must not be released here.
 */
#include "platform/mac/MacWindowList.h"

#include "platform/mac/CFRef.h"
#include "platform/mac/rules/WindowRecords.h"

#include <CoreGraphics/CoreGraphics.h>

namespace caplumina::mac {

namespace {

std::optional<double> numberValue(CFTypeRef value) {
    double d = 0;
    // The null test must come first, since CFGetTypeID needs a real object and a key missing from
    // a dictionary arrives here as null.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d))
        return std::nullopt;
    return d;
}

std::string keyText(CFStringRef key) {
    // A key needing more than 63 UTF-8 bytes fails to convert and comes back empty; the bounds
    // names, such as "Width", fit easily.
    char buffer[64];
    if (!CFStringGetCString(key, buffer, sizeof buffer, kCFStringEncodingUTF8))
        return {};
    return buffer;
}

/// The numeric members of a dictionary with string keys, or none when it is not a dictionary.
std::optional<std::map<std::string, double>> numberMembers(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFDictionaryGetTypeID())
        return std::nullopt;
    const auto dict = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<std::size_t>(count)),
        values(static_cast<std::size_t>(count));
    // Both arrays are filled in matching order and must already hold count entries, so keys[i]
    // belongs to values[i].
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    std::map<std::string, double> members;
    for (CFIndex i = 0; i < count; ++i) {
        const auto key = static_cast<CFTypeRef>(keys[static_cast<std::size_t>(i)]);
        if (!key || CFGetTypeID(key) != CFStringGetTypeID())
            continue;
        if (auto n = numberValue(static_cast<CFTypeRef>(values[static_cast<std::size_t>(i)])))
            members[keyText(static_cast<CFStringRef>(key))] = *n;
    }
    return members;
}

} // namespace

std::optional<std::vector<WindowInfo>> MacWindowList::onScreenWindows() const {
    const CGWindowListOption options =
        kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements; // 1 | 16
    const CFRef<CFArrayRef> list(CGWindowListCopyWindowInfo(options, kCGNullWindowID));
    // No list gives none, while a list without windows gives an empty vector.
    if (!list)
        return std::nullopt;
    std::vector<WindowInfo> windows;
    const CFIndex count = CFArrayGetCount(list.get());
    windows.reserve(static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i) {
        const auto item = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(list.get(), i));
        // A list that is not a list of dictionaries is no list.
        if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID())
            return std::nullopt;
        const auto dict = static_cast<CFDictionaryRef>(item);
        RawWindow raw;
        raw.ownerPID = numberValue(CFDictionaryGetValue(dict, kCGWindowOwnerPID));
        raw.bounds = numberMembers(CFDictionaryGetValue(dict, kCGWindowBounds));
        windows.push_back(windowRecord(raw));
    }
    return windows;
}

} // namespace caplumina::mac
