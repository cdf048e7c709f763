#pragma once
// The window server's list of windows (CGWindowListCopyWindowInfo) as records.
// The .mm side copies each dictionary's members into a RawWindow without
// judging them; windowRecord() decides what counts as an owner and bounds.

#include "platform/WindowList.h"

#include <map>
#include <optional>
#include <string>

namespace caplumina::mac {

/// One window dictionary's members as read: numbers as doubles (a CFNumber
/// of any type), dictionaries by their numeric members.
struct RawWindow {
    std::optional<double> ownerPID;                      // kCGWindowOwnerPID, when a number
    std::optional<std::map<std::string, double>> bounds; // kCGWindowBounds, when a dictionary
};

/// The owner when it is a whole number that fits a 32-bit process id, and
/// the bounds when "X", "Y", "Width" and "Height" are all there, finite, and
/// the size is not negative (as CGRectMakeWithDictionaryRepresentation reads
/// them). The origin stays the window server's (top-left of the main
/// display); the full-screen test compares sizes only.
WindowInfo windowRecord(const RawWindow& raw);

} // namespace caplumina::mac
