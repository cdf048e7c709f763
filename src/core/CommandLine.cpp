/*
 * Turns the argument list into a LaunchCommand without printing or exiting: the text for both
 * streams and the exit code travel back in the result. One pass sorts options from paths. Help,
 * version or an unknown option ends that pass at once, so the leftmost of them decides; paths are
 * only collected, then counted and looked up after it.
 */
#include "core/CommandLine.h"

#include "ui/UiTexts.h"

namespace caplumina {

namespace {

LaunchCommand finish(int exitCode, std::string output, std::string errors) {
    LaunchCommand c;
    c.start = false;
    c.exitCode = exitCode;
    c.output = std::move(output);
    c.errors = std::move(errors);
    return c;
}

// Joins text only, so ".." stays as typed: "a.srt" in "/home/u" gives "/home/u/a.srt", and in "/"
// gives "/a.srt". With an empty working directory the path stays relative.
std::string absolute(const std::string& path, const std::string& workingDirectory) {
    if (path.starts_with('/') || workingDirectory.empty())
        return path;
    if (workingDirectory.ends_with('/'))
        return workingDirectory + path;
    return workingDirectory + "/" + path;
}

} // namespace

std::string commandLineUsage() {
    return "Usage: caplumina [SUBTITLE]\n"
           "Floating subtitles over a video player, kept in time with the player over MPRIS.\n"
           "\n"
           "  SUBTITLE     a .srt, .vtt, .ass or .ssa file to show; when Caplumina already\n"
           "               runs, the running instance opens it (without one, it shows its\n"
           "               strip)\n"
           "  --help       print this help and exit\n"
           "  --version    print the version and exit\n"
           "\n"
           "Drawing one state of the strip without a player:\n"
           "  caplumina --render-png OUT.png [--at SECONDS | --text TEXT] [SUBTITLE]\n"
           "  caplumina --preview [--at SECONDS | --text TEXT] [SUBTITLE]\n"
           "\n"
           "The keys, the menu, every option and the files: man caplumina\n";
}

LaunchCommand parseCommandLine(const std::vector<std::string>& arguments,
                               const std::string& workingDirectory,
                               const std::function<bool(const std::string&)>& exists) {
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (!optionsEnded && a == "--") {
            // Only the first "--" is swallowed; a second one is taken as a path.
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            return finish(0, commandLineUsage(), "");
        } else if (!optionsEnded && a == "--version") {
            return finish(0, std::string("caplumina ") + ui::kVersion + "\n", "");
        } else if (!optionsEnded && a.size() > 1 && a.starts_with('-')) {
            return finish(2, "", "caplumina: unknown option: " + a + "\n" + commandLineUsage());
        } else {
            // A lone "-" lands here too, since an option needs a character after the dash.
            paths.push_back(a);
        }
    }
    if (paths.size() > 1)
        return finish(2, "", "caplumina: one subtitle file at a time\n" + commandLineUsage());

    // `start` stays true from here on: a missing file only fills `errors`, and the launch goes
    // ahead without a subtitle.
    LaunchCommand c;
    if (!paths.empty()) {
        // An empty argument is reported as missing without asking `exists`.
        if (!paths[0].empty() && exists(paths[0]))
            c.subtitlePath = absolute(paths[0], workingDirectory);
        else
            c.errors = "caplumina: no such file: " + paths[0] + "\n";
    }
    return c;
}

} // namespace caplumina
