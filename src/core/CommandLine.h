#pragma once
// The program's command line: `caplumina [SUBTITLE]`, `--help`, `--version`.
// Deciding what a launch does is kept apart from carrying it out, so that the
// rules are tested without starting a program.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace caplumina {

struct LaunchCommand {
    /// Start (or hand over to the running instance); else print `output` and
    /// exit with `exitCode`.
    bool start = true;
    int exitCode = 0;
    std::string output;                      // for standard output
    std::string errors;                      // for standard error, one line each
    std::optional<std::string> subtitlePath; // absolute; only when something is there
};

/// The usage text printed by --help.
std::string commandLineUsage();

/// What the arguments (the program path first) ask for. A relative subtitle
/// path is made absolute against `workingDirectory`; a path where nothing
/// `exists` is reported ("caplumina: no such file: PATH") and left out.
/// `--` ends the options, so a file may be named "-x".
LaunchCommand parseCommandLine(const std::vector<std::string>& arguments,
                               const std::string& workingDirectory,
                               const std::function<bool(const std::string&)>& exists);

} // namespace caplumina
