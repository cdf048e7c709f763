#pragma once
// The clock text of status lines and calibration hints.

#include <string>

namespace caplumina {

/// Seconds as "%02d:%02d" below one hour and "%d:%02d:%02d" from one hour,
/// truncated toward zero; negative and non-finite values read as 0.
std::string fmtTime(double seconds);

} // namespace caplumina
