/*
 * Turns a parse failure into message text, the variant overload passing what it holds to one of
 * the other two.
 */
#include "subtitles/SRTParseError.h"

#include <cstring>

namespace caplumina {

std::string localizedDescription(SRTParseError) {
    return "Cannot read subtitle file (unsupported encoding)";
}

std::string localizedDescription(const FileReadError& error) {
    switch (error.refusal) {
    case FileReadError::Refusal::notRegularFile:
        return error.name + " is not a regular file";
    case FileReadError::Refusal::tooLarge:
        return error.name + " is too large";
    case FileReadError::Refusal::changedWhileRead:
        return error.name + " changed while it was read";
    // Leaves the switch, so that `code` supplies the message.
    case FileReadError::Refusal::none:
        break;
    }
    // strerror's text is read before anything else can change it.
    return std::string(std::strerror(error.code));
}

std::string localizedDescription(const ParseFailure& failure) {
    // Overload resolution picks the text; a new alternative without its own overload could convert
    // back to ParseFailure and recurse without end.
    return std::visit([](const auto& e) { return localizedDescription(e); }, failure);
}

} // namespace caplumina
