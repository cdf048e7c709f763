#pragma once
// The ways a subtitle file can fail to parse: the operating system could not
// read it, or none of the text encodings accepted its bytes.

#include <string>
#include <utility>
#include <variant>

namespace caplumina {

/// No text encoding in the decoding order accepted the file's bytes.
enum class SRTParseError { unreadable };

/// "Cannot read subtitle file (unsupported encoding)".
std::string localizedDescription(SRTParseError error);

/// Why a file was not read: the operating system's error, passed through as
/// it came, or a refusal of a file that no subtitle file can be, or that
/// changed while it was read.
struct FileReadError {
    enum class Refusal {
        none,             // `code` says why
        notRegularFile,   // a pipe, a device, a socket: reading it could block or never end
        tooLarge,         // larger than any subtitle file (see kMaxFileBytes)
        changedWhileRead, // mapped, and cut short (or made longer) by another program meanwhile
    };
    explicit FileReadError(int errorCode = 0) : code(errorCode) {}
    FileReadError(Refusal why, std::string fileName) : refusal(why), name(std::move(fileName)) {}

    int code = 0; // errno, when nothing was refused
    Refusal refusal = Refusal::none;
    std::string name; // the file's name, for a refusal
    bool operator==(const FileReadError&) const = default;
};

/// The system's own message for the error (strerror), or for a refusal
/// "NAME is not a regular file" / "NAME is too large" /
/// "NAME changed while it was read".
std::string localizedDescription(const FileReadError& error);

/// What `SRTParser::parse` reports instead of cues.
using ParseFailure = std::variant<FileReadError, SRTParseError>;

std::string localizedDescription(const ParseFailure& failure);

} // namespace caplumina
