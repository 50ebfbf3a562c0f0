/*
 * Collects a command's results and prints them as labelled lines or as one JSON object. value,
 * text and flag all go through add, which stores the text form and the JSON form side by side, so
 * printing only has to choose between them. Both forms keep the order in which items were added.
 */
#include "output.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace bandprob {

std::string number_text(double value) {
    char text[64];
    // The longest finite result has 24 characters, such as -1.7976931348623157e+308, so the buffer
    // is ample.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Arrays and objects are walked here instead of being dumped whole, because the library would
// write the numbers inside in its own style: 20.0 where number_text gives 20.
std::string json_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_float: {
            const double number = value.get<double>();
            return std::isfinite(number) ? number_text(number) : "null";
        }
        case Json::value_t::array: {
            std::string out = "[";
            for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + json_text(value[i]);
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                // The key goes through json_text too, which quotes and escapes it.
                out += (first ? "" : ", ") + json_text(key) + ": " + json_text(item);
                first = false;
            }
            return out + "}";
        }
        default:
            // Strings (a file's bytes may be any), integers, booleans and null, as nlohmann
            // writes them.
            return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

void Report::value(const std::string& key, const std::string& label, double v) { add(key, label, number_text(v), v); }

void Report::text(const std::string& key, const std::string& label, const std::string& v) { add(key, label, v, v); }

void Report::flag(const std::string& key, const std::string& label, bool v) { add(key, label, v ? "yes" : "no", v); }

// Keys should be distinct within a report: a repeated key prints two text lines, but in
// json_object the later value replaces the earlier.
void Report::add(const std::string& key, const std::string& label, std::string text, Json json) {
    items_.push_back({key, label, std::move(text), std::move(json)});
}

void Report::replace_text(std::string lines) {
    replaced_text_ = std::move(lines);
    text_replaced_ = true;
}

void Report::print(std::ostream& out, bool json) const {
    if (json) {
        out << json_text(json_object()) << "\n";
    } else if (text_replaced_) {
        // Printed as it stands, so the replacement must bring its own final line break. JSON
        // output ignores it and still uses the items.
        out << replaced_text_;
    } else {
        for (const Item& item : items_) out << item.label << ": " << item.text << "\n";
    }
}

Json Report::json_object() const {
    Json object = Json::object();
    for (const Item& item : items_) object[item.key] = item.json;
    return object;
}

std::string Report::one_line() const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) out += (i ? ", " : "") + items_[i].label + " " + items_[i].text;
    return out;
}

void report_underflow(bool underflow, Report& report) {
    // The bound is about 2.2e-308. Without underflow no item is added, so the key is absent from
    // the JSON.
    if (underflow) report.value("underflow_bound", "underflow bound", std::numeric_limits<double>::min());
}

}  // namespace bandprob
