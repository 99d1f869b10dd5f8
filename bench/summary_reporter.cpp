/*
 * Passes results on to the library's console output while storing the counters of successful runs,
 * then appends tables comparing this engine with its peers. ReportRuns fills rates_ and medians_
 * under the benchmark's name, and Finalize reads them back through Median, so the summary must
 * wait until the last run is reported. Values stay rates, higher being faster, until they are
 * printed. A rate of 0 means no result, which drops the row or leaves a peer's cell blank.
 */
#include "summary_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

#include <unistd.h>

namespace varnel::bench {
namespace {

const char* CounterOf(Measure measure) {
    return measure == Measure::MegabytesPerSecond ? "bytes_per_second" : "items_per_second";
}

// Shown values: rates, except key setup, which reads better as a time.
double Shown(Measure measure, double rate) {
    switch (measure) {
    case Measure::MegabytesPerSecond:
        return rate / 1e6;
    case Measure::MicrosecondsPerKey:
        // Inverts keys per second into microseconds per key: 50,000 keys/s shows as 20.0. The test
        // keeps a rate of 0 from dividing.
        return rate > 0 ? 1e6 / rate : 0;
    case Measure::LinesPerSecond:
        return rate;
    }
    return rate;
}

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Takes a copy because it sorts. An even count gives the mean of the middle two, so 1, 2, 4 and 9
// give 3.
double MedianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

SummaryReporter::SummaryReporter(std::vector<SummarySection> sections, std::vector<OverheadRow> overheads,
                                 std::vector<std::string> notes)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular),
      sections_(std::move(sections)),
      overheads_(std::move(overheads)),
      notes_(std::move(notes)) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // Each repetition, or only the aggregates when the library was told
        // to report just those; then their median stands for the repetitions.
        const bool repetition = run.run_type == Run::RT_Iteration;
        if (!repetition && run.aggregate_name != "median") continue;
        // function_name leaves out arguments and options such as the repetition count, so it can
        // match the plain names in the rows; benchmarks differing only in those would share one
        // entry.
        auto& counters = (repetition ? rates_ : medians_)[run.run_name.function_name];
        for (const auto& [name, counter] : run.counters) counters[name].push_back(counter.value);
        repetitions_ = std::max<std::size_t>(repetitions_, static_cast<std::size_t>(run.repetitions));
    }
}

double SummaryReporter::Median(const std::string& benchmark, Measure measure) const {
    // The library's own median wins when it was reported; the raw repetitions are used only for a
    // benchmark without one.
    const Counters& source = medians_.contains(benchmark) ? medians_ : rates_;
    const auto found = source.find(benchmark);
    if (found == source.end()) return 0;
    const auto counter = found->second.find(CounterOf(measure));
    return counter == found->second.end() ? 0 : MedianOf(counter->second);
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nSummary: medians of " << std::max<std::size_t>(repetitions_, 1)
        << " repetition(s), CPU time; ratio = this engine / fastest peer (higher is better)\n";
    for (const SummarySection& section : sections_) PrintSection(out, section);
    bool header = false;
    for (const OverheadRow& row : overheads_) {
        // A missing rate also has to stop here because PrintOverhead divides by the loaded one.
        if (Median(row.loaded, Measure::LinesPerSecond) == 0 || Median(row.alone, Measure::LinesPerSecond) == 0)
            continue;  // filtered out of this run
        if (!header) out << "\n100,000 lines, CBC, smEncode: time beside the cipher alone\n";
        header = true;
        PrintOverhead(out, row);
    }
    if (!notes_.empty()) out << "\n";
    for (const std::string& note : notes_) out << note << "\n";
    out.flush();
}

void SummaryReporter::PrintSection(std::ostream& out, const SummarySection& section) const {
    bool header = false;
    for (const SummaryRow& row : section.rows) {
        const double ours = Median(row.name + "/" + kEngine, row.measure);
        if (ours == 0) continue;  // filtered out of this run
        if (!header) {
            out << "\n" << section.title << "\n";
            char line[160];
            std::snprintf(line, sizeof line, "  %-26s %12s %12s %12s %7s %8s\n", "", "varnel", "OpenSSL", "libgcrypt",
                          "ratio", "target");
            out << line;
            header = true;
        }
        double best = 0;
        std::string cells;
        // Both formats give cells of 13 characters, the trailing blank included, to match the
        // blank cell of a peer without a result.
        const char* format = row.measure == Measure::LinesPerSecond ? "%12.0f " : "%12.1f ";
        cells += Format(format, Shown(row.measure, ours));
        for (const char* peer : kPeers) {
            const double rate = Median(row.name + "/" + peer, row.measure);
            best = std::max(best, rate);
            cells += rate > 0 ? Format(format, Shown(row.measure, rate)) : std::string(13, ' ');
        }
        // Judged as shown, to two places: a difference below that is noise here.
        const double ratio = best > 0 ? std::round(ours / best * 100) / 100 : 0;
        char line[200];
        // The ratio comes from the raw rates, so above 1 means faster even where times are shown.
        // A rate of 996 against 1000 rounds to 1.00 and meets a target of 1.00. Without any peer
        // result the verdict stays empty.
        std::snprintf(line, sizeof line, "  %-26s %s%7.2f  >=%4.2f %s\n", row.label.c_str(), cells.c_str(), ratio,
                      row.target,
                      best == 0             ? ""
                      : ratio >= row.target ? "ok"
                                            : "BELOW");
        out << line;
        if (row.byPath) PrintPaths(out, row, best);
    }
}

void SummaryReporter::PrintPaths(std::ostream& out, const SummaryRow& row, double best) const {
    for (const char* path : kEnginePaths) {
        const double rate = Median(row.name + "/" + path, row.measure);
        if (rate == 0) continue;  // the processor lacks it, or filtered out
        const double ratio = best > 0 ? std::round(rate / best * 100) / 100 : 0;
        char line[200];
        // The 26 blanks stand for the two peer cells, which keeps this ratio under the section's
        // ratio column.
        std::snprintf(line, sizeof line, "    %-24s %12.1f %26s%7.2f\n", path, Shown(row.measure, rate), "", ratio);
        out << line;
    }
}

void SummaryReporter::PrintOverhead(std::ostream& out, const OverheadRow& row) const {
    const double loaded = Median(row.loaded, Measure::LinesPerSecond);
    const double alone = Median(row.alone, Measure::LinesPerSecond);
    // Rates are inverse to times, so alone / loaded is the loaded time over the cipher's:
    // 1,000,000 alone and 800,000 loaded give an overhead of 25 %. The verdict uses the unrounded
    // value.
    const double overhead = (alone / loaded - 1) * 100;
    char line[240];
    std::snprintf(line, sizeof line, "  %-36s %9.0f lines/s, alone %9.0f lines/s: %+5.1f %% (limit %.0f %%) %s\n",
                  row.label.c_str(), loaded, alone, overhead, row.limitPercent,
                  overhead <= row.limitPercent ? "ok" : "ABOVE");
    out << line;
}

}  // namespace varnel::bench
