#pragma once
// Console output as usual, then a summary computed from the run's own
// results: for every row the median rate of this engine and of each peer over
// the repetitions, and the ratio of this engine to the fastest peer.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace varnel::bench {

// The implementations, as the last component of every benchmark name.
inline constexpr const char* kEngine = "varnel";
inline constexpr const char* kPeers[] = {"openssl", "gcrypt"};
// This engine with each of its paths forced (cipher_path.h), beside kEngine,
// which runs the path chosen at first use.
inline constexpr const char* kEnginePaths[] = {"varnel-scalar", "varnel-avx2", "varnel-avx512"};

enum class Measure {
    MegabytesPerSecond,  // from the bytes_per_second counter
    MicrosecondsPerKey,  // from items_per_second, one item per key
    LinesPerSecond,      // from items_per_second, one item per line
};

// One row: the benchmarks "<name>/<implementation>".
struct SummaryRow {
    std::string name;
    std::string label;
    Measure measure;
    double target;        // the least acceptable ratio to the fastest peer
    bool byPath = false;  // also a line for each path of kEnginePaths that ran
};

// The time a load takes beside the time of the cipher alone on the same bytes.
struct OverheadRow {
    std::string label;
    std::string loaded;  // full benchmark names
    std::string alone;
    double limitPercent;
};

struct SummarySection {
    std::string title;
    std::vector<SummaryRow> rows;
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter(std::vector<SummarySection> sections, std::vector<OverheadRow> overheads,
                    std::vector<std::string> notes);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    // Median of the recorded rates of one benchmark; 0 when it did not run.
    double Median(const std::string& benchmark, Measure measure) const;
    void PrintSection(std::ostream& out, const SummarySection& section) const;
    // The row's lines for kEnginePaths, each path's rate and its ratio to best.
    void PrintPaths(std::ostream& out, const SummaryRow& row, double best) const;
    void PrintOverhead(std::ostream& out, const OverheadRow& row) const;

    std::vector<SummarySection> sections_;
    std::vector<OverheadRow> overheads_;
    std::vector<std::string> notes_;  // printed under the summary
    using Counters = std::map<std::string, std::map<std::string, std::vector<double>>>;
    Counters rates_;    // benchmark name -> counter name -> one value per repetition
    Counters medians_;  // the same for the library's median aggregates
    std::size_t repetitions_ = 0;
};

}  // namespace varnel::bench
