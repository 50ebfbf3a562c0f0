// The fuzz harnesses' regression corpus as ordinary tests: every file of
// tests/fuzz/corpus/<harness>/ goes through the harness; none may break an invariant or raise
// anything but the documented input errors (which the harnesses accept).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harnesses.hpp"

namespace {
using Harness = void (*)(const std::uint8_t*, std::size_t);

void run_corpus(const std::string& name, Harness harness) {
    const std::filesystem::path directory = std::filesystem::path(BANDCORE_FUZZ_CORPUS) / name;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << directory;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << file << ": " << e.what();
        }
    }
}
}  // namespace

TEST(FuzzCorpus, BoundaryFile) { run_corpus("boundary_file", bandcore_fuzz::boundary_file); }
TEST(FuzzCorpus, Parsers) { run_corpus("parsers", bandcore_fuzz::parsers); }
TEST(FuzzCorpus, KsCommand) { run_corpus("ks_command", bandcore_fuzz::ks_command); }
TEST(FuzzCorpus, DistributionSpec) { run_corpus("distribution_spec", bandcore_fuzz::distribution_spec); }
TEST(FuzzCorpus, TwoSample) { run_corpus("two_sample", bandcore_fuzz::two_sample); }
TEST(FuzzCorpus, SupStatistics) { run_corpus("sup_statistics", bandcore_fuzz::sup_statistics); }
