#pragma once
// Decimal texts of numbers for status lines and hints. They always use a
// point as the decimal mark: the Qt shell adopts the user's locale for the
// C library, and printf would then write "0,5" in a German session.

#include <string>

namespace caplumina {

/// `value` with `decimals` digits after the point, as printf's "%.Nf" writes it in the C locale.
std::string fixedText(double value, int decimals);

/// As `fixedText`, with a leading "+" for values without a minus sign ("%+.Nf").
std::string signedFixedText(double value, int decimals);

} // namespace caplumina
