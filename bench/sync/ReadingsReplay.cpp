// The playback model against a player's recorded readings: READINGS holds a
// player's position read as fast as it answers ("wall-seconds position" per
// line), TRUTH the playback position it should follow ("wall-milliseconds
// position" per line: a page's video.currentTime, say). The model is read at
// the times its own schedule asks (nextReadAt(), 2 ms late, as a woken
// thread), each time taking the reading the player gave last, and its
// position is compared with the truth every 10 ms after the first 5 s.
//
//   readings_replay [--frames] READINGS TRUTH RATE LONGEST...
//
// LONGEST: the reader's longest pause (0.25 the poll, 1 the helper);
// --frames: the readings are the times of the video frames shown (mpv's).

#include "sync/PlaybackModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace caplumina;

namespace {

struct Point {
    double at, position;
};

std::vector<Point> readPoints(const char* path, double timeScale) {
    std::vector<Point> points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        double at = 0, position = 0;
        if (std::sscanf(line.c_str(), "%lf %lf", &at, &position) == 2)
            points.push_back({at * timeScale, position});
    }
    return points;
}

/// The truth at `at`, between two of its points at most 50 ms apart.
std::optional<double> truthAt(const std::vector<Point>& truth, double at) {
    const auto after = std::lower_bound(truth.begin(), truth.end(), at,
                                        [](const Point& p, double t) { return p.at < t; });
    if (after == truth.begin() || after == truth.end())
        return std::nullopt;
    const Point& b = *after;
    const Point& a = *(after - 1);
    if (b.at - a.at > 0.05 || b.position < a.position)
        return std::nullopt;
    return a.position + (b.position - a.position) * (at - a.at) / (b.at - a.at);
}

double share(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

void replay(const std::vector<Point>& readings, const std::vector<Point>& truth, double rate,
            double longest, bool frames) {
    PlaybackModel model;
    std::vector<double> errors, sizes;
    std::size_t seen = 0;
    int reads = 0;
    const double from = readings.front().at, until = readings.back().at;
    double next = from;
    for (long ms = 0; from + static_cast<double>(ms) * 0.001 < until; ++ms) {
        const double t = from + static_cast<double>(ms) * 0.001;
        while (seen < readings.size() && readings[seen].at <= t)
            ++seen;
        if (t >= next && seen > 0) {
            model.observe({true, readings[seen - 1].position, rate, frames}, t);
            ++reads;
            next = model.nextReadAt(longest) + 0.002;
        }
        if (ms % 10 == 0 && t > from + 5)
            if (const auto truthNow = truthAt(truth, t))
                errors.push_back(*model.position(t) - *truthNow);
    }
    for (double e : errors)
        sizes.push_back(std::abs(e));
    std::printf("longest pause %.2f s: step %.4f s, %.1f reads a second; model minus truth "
                "%+.1f / %+.1f / %+.1f ms (5th / 50th / 95th percentile), |error| median %.1f, "
                "p95 %.1f ms\n",
                longest, model.learnedStep(), reads / (until - from), share(errors, 0.05) * 1e3,
                share(errors, 0.5) * 1e3, share(errors, 0.95) * 1e3, share(sizes, 0.5) * 1e3,
                share(sizes, 0.95) * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    const bool frames = argc > 1 && std::string(argv[1]) == "--frames";
    if (frames) {
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: readings_replay [--frames] READINGS TRUTH RATE LONGEST...\n");
        return 2;
    }
    const std::vector<Point> readings = readPoints(argv[1], 1);
    const std::vector<Point> truth = readPoints(argv[2], 0.001);
    if (readings.size() < 2 || truth.size() < 2) {
        std::fprintf(stderr, "readings_replay: too few readings or truth points\n");
        return 1;
    }
    for (int i = 4; i < argc; ++i)
        replay(readings, truth, std::atof(argv[3]), std::atof(argv[i]), frames);
    return 0;
}
