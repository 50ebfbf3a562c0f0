#include <bandcore/sample_file.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <bandcore/text_conversions.hpp>

namespace bandcore {

std::vector<double> read_sample_file(const std::string& path) {
    std::ifstream in(path);
    if (!in.is_open()) throw std::invalid_argument("cannot read sample file '" + path + "'");
    std::vector<double> sample;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::replace(text.begin(), text.end(), ',', ' ');
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            double value = 0;
            if (parse_double(word, value) != NumberError::none) {
                std::string message = "sample file '" + path + "', line ";
                message += std::to_string(line) + ": '" + word + "' is not a finite number";
                throw std::invalid_argument(message);
            }
            sample.push_back(value);
            if (sample.size() > max_sample_size) {
                throw std::invalid_argument("sample file '" + path + "': more than " + std::to_string(max_sample_size) +
                                            " values");
            }
        }
    }
    if (in.bad()) throw std::invalid_argument("cannot read sample file '" + path + "'");
    if (sample.empty()) throw std::invalid_argument("sample file '" + path + "' holds no values");
    return sample;
}

}  // namespace bandcore
