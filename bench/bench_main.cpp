// The benchmarks' main: Google Benchmark's own, but CSV output, on the
// terminal (--benchmark_format=csv) or in the --benchmark_out file
// (--benchmark_out_format=csv), goes through a reporter of this folder. The
// library's CSV reporter takes its counter columns from the first benchmark
// and aborts at a later one with a counter of its own, and here each kind
// of benchmark has counters of its own.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The library's columns, then one column a counter of any benchmark, in
// the order they first appear; a benchmark without a counter leaves its
// cell empty. Rows are kept until the end, when every column is known.
class CsvReporter : public benchmark::BenchmarkReporter {
public:
    // The machine and the date go to standard error on the terminal; a
    // file holds the CSV alone (the library would put them at its top).
    explicit CsvReporter(bool printContext) : printContext_(printContext) {}

    bool ReportContext(const Context& context) override {
        if (printContext_) PrintBasicContext(&GetErrorStream(), context);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            Row row;
            std::ostringstream fixed;
            fixed << Quoted(run.benchmark_name()) << ',';
            if (run.error_occurred) {
                fixed << ",,,,,,," << "true," << Quoted(run.error_message);
            } else {
                if (!run.report_big_o && !run.report_rms) fixed << run.iterations;
                fixed << ',' << run.GetAdjustedRealTime() << ',' << run.GetAdjustedCPUTime() << ',';
                if (!run.report_big_o && !run.report_rms) fixed << benchmark::GetTimeUnitString(run.time_unit);
                fixed << ',';
                for (const char* rate : {"bytes_per_second", "items_per_second"}) {
                    const auto found = run.counters.find(rate);
                    if (found != run.counters.end()) fixed << found->second.value;
                    fixed << ',';
                }
                if (!run.report_label.empty()) fixed << Quoted(run.report_label);
                fixed << ",,";
                for (const auto& [name, counter] : run.counters) {
                    if (name == "bytes_per_second" || name == "items_per_second") continue;
                    if (!columns_.contains(name)) columns_.emplace(name, order_.size()), order_.push_back(name);
                    std::ostringstream value;
                    value << counter.value;
                    row.counters[name] = value.str();
                }
            }
            row.fixed = fixed.str();
            rows_.push_back(std::move(row));
        }
    }

    void Finalize() override {
        std::ostream& out = GetOutputStream();
        out << "name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,"
               "error_occurred,error_message";
        for (const std::string& name : order_) out << ',' << Quoted(name);
        out << '\n';
        for (const Row& row : rows_) {
            out << row.fixed;
            for (const std::string& name : order_) {
                out << ',';
                if (const auto found = row.counters.find(name); found != row.counters.end()) out << found->second;
            }
            out << '\n';
        }
        out.flush();
    }

private:
    struct Row {
        std::string fixed;  // the library's columns
        std::map<std::string, std::string> counters;
    };
    bool printContext_;
    std::vector<Row> rows_;
    std::map<std::string, std::size_t> columns_;
    std::vector<std::string> order_;
};

// A flag's value as the library takes it: the last --name=value on the
// command line, else the environment variable NAME, else empty.
std::string FlagValue(int argc, char** argv, std::string_view name) {
    const std::string prefix = "--" + std::string(name) + "=";
    std::string value;
    bool given = false;
    for (int n = 1; n < argc; ++n) {
        const std::string_view argument = argv[n];
        if (argument.starts_with(prefix)) value = argument.substr(prefix.size()), given = true;
    }
    if (given) return value;
    std::string variable(name);
    for (char& c : variable) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const char* fromEnvironment = std::getenv(variable.c_str());
    return fromEnvironment ? fromEnvironment : "";
}

}  // namespace

int main(int argc, char** argv) {
    // Read before Initialize takes the library's flags out of argv.
    const bool csvDisplay = FlagValue(argc, argv, "benchmark_format") == "csv";
    const bool csvFile = FlagValue(argc, argv, "benchmark_out_format") == "csv" &&
                         !FlagValue(argc, argv, "benchmark_out").empty();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CsvReporter display(true);
    CsvReporter file(false);
    benchmark::RunSpecifiedBenchmarks(csvDisplay ? &display : nullptr, csvFile ? &file : nullptr);
    benchmark::Shutdown();
    return 0;
}
