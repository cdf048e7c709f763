#pragma once
// The ways a subtitle file can fail to parse: the operating system could not
// read it, or none of the text encodings accepted its bytes.

#include <string>
#include <variant>

namespace caplumina {

/// No text encoding in the decoding order accepted the file's bytes.
enum class SRTParseError { unreadable };

/// "Cannot read subtitle file (unsupported encoding)".
std::string localizedDescription(SRTParseError error);

/// The operating system's error from reading a file, passed through as it came.
struct FileReadError {
    int code = 0; // errno
    bool operator==(const FileReadError&) const = default;
};

/// The system's own message for the error (strerror).
std::string localizedDescription(const FileReadError& error);

/// What `SRTParser::parse` reports instead of cues.
using ParseFailure = std::variant<FileReadError, SRTParseError>;

std::string localizedDescription(const ParseFailure& failure);

} // namespace caplumina
