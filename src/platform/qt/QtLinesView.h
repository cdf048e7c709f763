#pragma once
// The list of lines as a Qt window: a search field over a table view of a
// model that reads the rows as they are drawn (no widget per line), so that
// a file of thousands of lines opens at once.

#include "platform/LinesView.h"

#include <memory>

namespace caplumina {

std::unique_ptr<LinesView> makeQtLinesView();

} // namespace caplumina
