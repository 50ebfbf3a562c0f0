#ifndef BANDPROB_OUTPUT_HPP
#define BANDPROB_OUTPUT_HPP

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace bandprob {

// Objects keep their keys in the order they are added: the order the text output has.
using Json = nlohmann::ordered_json;

// A number as both outputs print it: 17 significant digits, enough to read back the same
// double ("0.20000000000000001", "20", "inf").
std::string number_text(double value);

// One line of JSON: ", " and ": " between items, numbers as number_text (JSON has no
// infinity or NaN: those are null), strings escaped by nlohmann (invalid UTF-8 replaced).
std::string json_text(const Json& value);

// Results in the order they are printed: "label: value" lines, or one JSON object.
class Report {
public:
    void value(const std::string& key, const std::string& label, double v);
    void text(const std::string& key, const std::string& label, const std::string& v);
    void flag(const std::string& key, const std::string& label, bool v);  // yes/no, true/false
    void add(const std::string& key, const std::string& label, std::string text, Json json);
    // The text output is these lines instead of "label: value" ones (a list meant to be read
    // as the help texts show it).
    void replace_text(std::string lines);

    void print(std::ostream& out, bool json) const;
    Json json_object() const;
    // "label value, label value, ..." for a row of a table of results.
    std::string one_line() const;

private:
    struct Item {
        std::string key, label, text;
        Json json;
    };
    std::vector<Item> items_;
    std::string replaced_text_;
    bool text_replaced_ = false;
};

// A probability printed as 0 because it is below the smallest normal double: the bound it is
// certified to lie below.
void report_underflow(bool underflow, Report& report);

}  // namespace bandprob

#endif
