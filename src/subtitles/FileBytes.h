#pragma once
// Reading a whole file into memory in one piece.

#include "subtitles/Expected.h"
#include "subtitles/SRTParseError.h"

#include <string>

namespace caplumina {

/// The file's bytes, or the operating system's error (a folder reads as EISDIR).
Expected<std::string, FileReadError> readWholeFile(const std::string& path);

} // namespace caplumina
