// The shared conformance table (tests/data/conformance.tsv, from independent truths) through
// the C++ interface; the Python and R suites run the same table through theirs.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>

namespace {
// Checks the library against a tab-separated table of expected results. read_table turns each data
// line into a Row, evaluate picks the library call from the row's function name, and the test
// compares the two within the row's tolerance. A row with the wrong field count or an unknown
// function name is recorded as a failure and the run goes on.
struct Row {
    std::string function, distribution, alternative, argument, source;
    int n = 0;
    double expected = 0, tolerance = 0;
};

std::vector<Row> read_table() {
    std::ifstream in(BANDCORE_CONFORMANCE_TABLE);
    std::vector<Row> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The first line that is neither empty nor a comment is skipped unparsed, so comments may
        // precede it.
        if (header) {  // the column names
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream pieces(line);
        // An empty field between tabs is kept, but one after the last tab is not, so the last
        // column must not be empty.
        std::string field;
        while (std::getline(pieces, field, '\t')) fields.push_back(field);
        if (fields.size() != 8) ADD_FAILURE() << "a row without 8 fields: " << line;
        if (fields.size() != 8) continue;
        Row row;
        row.function = fields[0];
        row.n = std::stoi(fields[1]);
        row.distribution = fields[2];
        row.alternative = fields[3];
        row.argument = fields[4];
        row.expected = std::stod(fields[5]);
        row.tolerance = std::stod(fields[6]);
        row.source = fields[7];
        rows.push_back(row);
    }
    return rows;
}

// The argument is a blank-separated sample for the fit_ and kstest_ rows and a single number for
// the others.
double evaluate(const Row& row) {
    std::vector<double> sample;
    std::istringstream values(row.argument);
    for (double x = 0; values >> x;) sample.push_back(x);
    if (row.function.rfind("fit_", 0) == 0) {  // the distribution column names a family
        // Parameters count from 1 in the table: fit_2 reads index 1. An index out of range makes
        // at() throw.
        const std::size_t i = std::stoul(row.function.substr(4)) - 1;
        return bandcore::fit_distribution(row.distribution, sample).parameters.at(i);
    }
    const bandcore::Distribution F = bandcore::Distribution::parse(row.distribution);
    const bandcore::Alternative alternative = bandcore::parse_alternative(row.alternative);
    if (row.function.rfind("kstest_", 0) == 0) {
        const bandcore::KsTestResult result = bandcore::ks_test(sample, F, alternative);
        return row.function == "kstest_statistic" ? result.statistic : result.pvalue;
    }
    const bandcore::KsDistribution law(row.n, F, alternative);
    const double x = std::stod(row.argument);
    if (row.function == "sf") return sf(law, x);
    if (row.function == "cdf") return cdf(law, x);
    if (row.function == "log_sf") return log_sf(law, x);
    if (row.function == "isf") return isf(law, x);
    if (row.function == "isf_infimum") return isf(law, x, bandcore::QuantileRule::infimum);
    if (row.function == "quantile") return quantile(law, x);
    ADD_FAILURE() << "unknown function " << row.function;
    // NaN fails the caller's comparison too.
    return std::nan("");
}
}  // namespace

TEST(Conformance, TableThroughTheLibrary) {
    const std::vector<Row> rows = read_table();
    // An unreadable table yields no rows, and the loop alone would then pass.
    ASSERT_GT(rows.size(), 40u);
    for (const Row& row : rows) {
        const double got = evaluate(row);
        // The tolerance is relative: 1e-12 on an expected 0.05 allows 5e-14, and an expected 0
        // demands exactly 0.
        EXPECT_LE(std::fabs(got - row.expected), row.tolerance * std::fabs(row.expected))
            << row.function << "(" << row.argument << ") n = " << row.n << " " << row.distribution << " "
            << row.alternative << ": got " << got << ", expected " << row.expected << " (" << row.source << ")";
    }
}
