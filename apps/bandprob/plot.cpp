// Pictures of an ECDF with its band: SVG written directly (a few path elements), and the same
// picture in text for a terminal.

#include "plot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include <bandcore/errors.hpp>

#include "output.hpp"

namespace bandprob {
namespace {

// Draws up to four curves (two band edges, a reference and an ECDF) as an SVG document or as a
// grid of characters. Both renderers first fix the x range with extent_of; then svg_plot turns
// each curve into a path through vertices(), while text_plot samples it with value_at() once per
// column. write_plot picks the renderer from the target and passes SVG on to write_whole_file. It
// does not check the target's name itself: plot_option does that, and has to be called before.
struct Extent {
    double left = 0, right = 1;
};

// The x range of the picture: the ECDF's values, or else where the reference curve lies within
// 10^-3 of neither 0 nor 1 (a discrete F lists atoms to a tail of 1e-18), with a margin of 8%
// on each side (a single point gets a unit width).
Extent extent_of(const PlotSteps& plot) {
    // Starting with low above high marks "no point taken yet"; the tests of !(low <= high) below
    // rely on it.
    double low = HUGE_VAL, high = -HUGE_VAL;
    const auto take = [&](const Curve& c, bool all) {
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            const double before = i == 0 ? c.before : c.y[i - 1];
            // A point is kept when the curve is outside the tails on at least one side of it. For
            // steps to 0.0005, 0.4, 0.9995 and 1, the first is dropped (still below 0.001), the
            // next two stay, and the last is dropped because the curve was already above 0.999
            // before it.
            if (!std::isfinite(c.x[i]) || (!all && (c.y[i] < 1e-3 || before > 1 - 1e-3))) continue;
            low = std::min(low, c.x[i]);
            high = std::max(high, c.x[i]);
        }
    };
    if (!plot.ecdf.empty()) {
        take(plot.ecdf, true);
    } else {
        take(plot.reference, false);
        // A reference that stays within a tail, such as one flat at 0, passes no point through the
        // filter, so all its finite points are taken instead.
        if (!(low <= high)) take(plot.reference, true);
    }
    // Without a finite point the picture falls back to the range 0 .. 1, so the width is not zero
    // when svg_plot divides by it.
    if (!(low <= high)) return {};
    // A single value 5 gives the range 4.92 .. 5.08.
    const double span = high > low ? high - low : 1.0;
    return {low - 0.08 * span, high + 0.08 * span};
}

// The curve's value at x.
double value_at(const Curve& c, double x) {
    if (c.x.empty()) return 0;
    // upper_bound finds the first point strictly right of x, so at a jump itself the value after
    // the jump is returned, which makes the steps right-continuous.
    const auto after = std::upper_bound(c.x.begin(), c.x.end(), x);
    if (c.steps) return after == c.x.begin() ? c.before : c.y[static_cast<std::size_t>(after - c.x.begin() - 1)];
    // Outside its points a line keeps its end values rather than being extrapolated.
    if (after == c.x.begin()) return c.y.front();
    if (after == c.x.end()) return c.y.back();
    const std::size_t i = static_cast<std::size_t>(after - c.x.begin());
    // The divisor cannot be zero even where two points share an x: x[i] is strictly greater than x
    // and x[i - 1] is not.
    const double t = (x - c.x[i - 1]) / (c.x[i] - c.x[i - 1]);
    return c.y[i - 1] + t * (c.y[i] - c.y[i - 1]);
}

// The curve's vertices from the left end to the right one, in data coordinates: a step curve
// with its risers (a vertical piece at each jump), a line through its points.
std::vector<std::pair<double, double>> vertices(const Curve& c, const Extent& e) {
    std::vector<std::pair<double, double>> out;
    if (c.x.empty()) return out;
    if (!c.steps) {
        out.emplace_back(e.left, c.y.front());
        for (std::size_t i = 0; i < c.x.size(); ++i) out.emplace_back(c.x[i], c.y[i]);
        out.emplace_back(e.right, c.y.back());
        return out;
    }
    // Two vertices per jump, at the old level and at the new one, give the vertical piece. One
    // jump from 0 to 1 at x = 2 in the range 1 .. 3 becomes (1,0), (2,0), (2,1), (3,1).
    double level = c.before;
    out.emplace_back(e.left, level);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        out.emplace_back(c.x[i], level);
        level = c.y[i];
        out.emplace_back(c.x[i], level);
    }
    out.emplace_back(e.right, level);
    return out;
}

std::string svg_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Makes a title or label fit for SVG text. Each input character is looked at once and the output
// is not scanned again, so the "&" of an inserted "&lt;" is not escaped a second time.
std::string escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '&')
            out += "&amp;";
        else if (ch == '"')
            out += "&quot;";
        else
            out += ch;
    }
    return out;
}

// Five or so round numbers across [low, high].
std::vector<double> ticks(double low, double high) {
    // Needs low < high, as the logarithm of a zero width is not finite; extent_of gives its ranges
    // a positive span.
    const double raw = (high - low) / 5;
    const double magnitude = std::pow(10, std::floor(std::log10(raw)));
    double step = magnitude;
    // Takes the smallest of 1, 2, 5 and 10 times the power of ten that is not below the raw step.
    // For 0 .. 7.4 the raw step 1.48 has magnitude 1, so the step is 2 and the ticks are 0, 2, 4,
    // 6.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw) break;
    }
    std::vector<double> out;
    // Repeated addition gathers rounding error: the tolerance keeps a last tick that lands just
    // above high, and a tick that should be 0 is set to 0 so that its label is not something like
    // 1e-17.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) {
        out.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
    }
    return out;
}

std::string tick_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Writes `content` onto `path` through a temporary file beside it, renamed onto it at the end.
void write_whole_file(const std::string& path, const std::string& content) {
    // Takes the error number as an argument because later calls may overwrite errno. It always
    // throws, so nothing after a call to it runs.
    const auto fail = [&](int error) {
        throw bandcore::input_error("cannot write the picture '" + path + "': " + std::strerror(error));
    };
    // The temporary file sits in the target's directory because rename cannot move a file across
    // file systems. mkostemp replaces the X's in `name` itself, so `name` is the real path from
    // then on.
    std::string name = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail(errno);
    // For failures while the descriptor is still open: closes it, removes the temporary file, then
    // throws.
    const auto abandon = [&](int error) {
        ::close(fd);
        std::remove(name.c_str());
        fail(error);
    };
    // mkstemp makes the file its owner's only; a picture is as readable as any file written.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 the mode becomes 0644. It is set before the rename, so the target does
    // not appear with the narrower mode first.
    if (::fchmod(fd, 0666 & ~mask) != 0) abandon(errno);
    std::size_t written = 0;
    // write may take only part of the data, so the loop goes on from what was written. A call
    // interrupted by a signal is repeated; a return of 0 counts as an I/O error, as retrying it
    // could loop forever.
    while (written < content.size()) {
        const ssize_t step = ::write(fd, content.data() + written, content.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) abandon(step < 0 ? errno : EIO);
        written += static_cast<std::size_t>(step);
    }
    // close can be the first to report a failed write, so its result counts. abandon is not used
    // here since it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        std::remove(name.c_str());
        fail(error);
    }
    // The old picture stays untouched until this call replaces it in one step.
    if (std::rename(name.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(name.c_str());
        fail(error);
    }
}

// Only the text is lower-cased, so `end` must be given in lower case: "A.SVG" ends with ".svg".
bool ends_with(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    std::string tail = text.substr(text.size() - end.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return tail == end;
}

}  // namespace

std::string short_number(double value) { return tick_text(value); }

// The result is a line curve, not a step curve: a jump shows as two points at the same x. The
// jumps must be sorted by location for the search below, which starts at the first one not left of
// `left`.
Curve distribution_curve(const bandcore::Distribution& F, double left, double right, double shift, std::string label) {
    Curve c;
    c.label = std::move(label);
    c.steps = false;
    const auto at = [&](double x, double value) {
        c.x.push_back(x);
        c.y.push_back(std::clamp(value + shift, 0.0, 1.0));
    };
    const std::vector<bandcore::Distribution::Jump>& jumps = F.jumps();
    auto jump = std::lower_bound(jumps.begin(), jumps.end(), left,
                                 [](const bandcore::Distribution::Jump& j, double x) { return j.location < x; });
    constexpr int points = 400;
    for (int i = 0; i <= points; ++i) {
        const double x = left + (right - left) * i / points;
        // Jumps up to the grid point go in before it, which keeps x ascending as value_at needs.
        // The iterator is never reset, so each jump is added once.
        for (; jump != jumps.end() && jump->location <= x; ++jump) {
            at(jump->location, jump->bottom);
            at(jump->location, jump->top);
        }
        at(x, F.cdf(x));
    }
    return c;
}

// The sample must be sorted and not empty. Values from 2 to 12 give 1.2 .. 12.8, the same margin
// extent_of uses, so a curve made for this range spans the whole picture of the sample.
std::pair<double, double> sample_extent(const std::vector<double>& sorted) {
    const double span = sorted.back() > sorted.front() ? sorted.back() - sorted.front() : 1.0;
    return {sorted.front() - 0.08 * span, sorted.back() + 0.08 * span};
}

std::optional<std::string> plot_option(const Arguments& arguments) {
    if (!arguments.has("plot")) return std::nullopt;
    const std::string& target = arguments.option("plot");
    if (target == "-") {
        if (arguments.has("json")) {
            throw bandcore::input_error("--plot - draws on standard output, where --json writes: give --plot FILE.svg");
        }
        return target;
    }
    // Tested before the general refusal, which would also catch this name, so that the message can
    // suggest the matching .svg name.
    if (ends_with(target, ".png")) {
        throw bandcore::input_error("--plot writes SVG (a name ending in .svg) or text ('-'), not PNG: write '" +
                                    target.substr(0, target.size() - 4) +
                                    ".svg' and convert it (rsvg-convert -o PICTURE.png PICTURE.svg)");
    }
    if (!ends_with(target, ".svg")) {
        throw bandcore::input_error("--plot '" + target + "': give a file name ending in .svg, or '-' for text");
    }
    return target;
}

Curve sample_steps(const std::vector<double>& sorted) {
    Curve c;
    c.label = "ECDF F_n (n = " + std::to_string(sorted.size()) + ")";
    const double n = static_cast<double>(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Of a run of equal values only the last makes a point, with the count of all values up to
        // it. The sample 1, 2, 2, 5 gives x = 1, 2, 5 and y = 0.25, 0.75, 1.
        if (i + 1 < sorted.size() && sorted[i + 1] == sorted[i]) continue;
        c.x.push_back(sorted[i]);
        c.y.push_back(static_cast<double>(i + 1) / n);
    }
    return c;
}

std::string svg_plot(const PlotSteps& plot) {
    const double width = 760, height = 470, left = 60, right = 20, top = 40, bottom = 50;
    const double plot_w = width - left - right, plot_h = height - top - bottom;
    const Extent e = extent_of(plot);
    // Data outside the range is moved onto the frame's edge, so curves that reach further need no
    // clipping.
    const auto X = [&](double x) {
        return left + (std::clamp(x, e.left, e.right) - e.left) / (e.right - e.left) * plot_w;
    };
    // SVG's y grows downwards, hence 1 - y: probability 1 lies at 40, 0.5 at 230 and 0 at 420.
    const auto Y = [&](double y) { return top + (1 - std::clamp(y, 0.0, 1.0)) * plot_h; };
    const auto path_of = [&](const std::vector<std::pair<double, double>>& points) {
        std::string d;
        for (std::size_t i = 0; i < points.size(); ++i) {
            d += (i ? " L" : "M") + svg_number(X(points[i].first)) + "," + svg_number(Y(points[i].second));
        }
        return d;
    };
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << left << "\" y=\"24\" font-size=\"14\">" << escaped(plot.title) << "</text>\n";
    // Axes, ticks and grid lines.
    out << "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double t : ticks(0, 1)) {
        out << "<line x1=\"" << svg_number(left) << "\" x2=\"" << svg_number(left + plot_w) << "\" y1=\""
            << svg_number(Y(t)) << "\" y2=\"" << svg_number(Y(t)) << "\"/>\n";
    }
    out << "</g>\n<g font-size=\"11\" fill=\"#333333\">\n";
    for (double t : ticks(0, 1)) {
        out << "<text x=\"" << svg_number(left - 6) << "\" y=\"" << svg_number(Y(t) + 4) << "\" text-anchor=\"end\">"
            << tick_text(t) << "</text>\n";
    }
    for (double t : ticks(e.left, e.right)) {
        out << "<text x=\"" << svg_number(X(t)) << "\" y=\"" << svg_number(top + plot_h + 18)
            << "\" text-anchor=\"middle\">" << tick_text(t) << "</text>\n";
    }
    out << "<text x=\"" << svg_number(left + plot_w / 2) << "\" y=\"" << svg_number(height - 10)
        << "\" text-anchor=\"middle\">x</text>\n</g>\n";
    out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << plot_w << "\" height=\"" << plot_h
        << "\" fill=\"none\" stroke=\"#333333\"/>\n";
    // The band: filled between its edges, the upper edge forward and the lower one back.
    if (!plot.lower.empty() && !plot.upper.empty()) {
        // The lower edge is appended in reverse so that the outline runs right along the top and
        // back left along the bottom; Z then closes it at the left end. In forward order the
        // outline would cross itself.
        std::vector<std::pair<double, double>> outline = vertices(plot.upper, e);
        std::vector<std::pair<double, double>> below = vertices(plot.lower, e);
        outline.insert(outline.end(), below.rbegin(), below.rend());
        out << "<path d=\"" << path_of(outline) << " Z\" fill=\"#1f77b4\" fill-opacity=\"0.18\" stroke=\"none\"/>\n";
        for (const Curve* edge : {&plot.lower, &plot.upper}) {
            out << "<path d=\"" << path_of(vertices(*edge, e))
                << "\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>\n";
        }
    }
    if (!plot.reference.empty()) {
        out << "<path d=\"" << path_of(vertices(plot.reference, e))
            << "\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"1.8\"/>\n";
    }
    // SVG paints later elements over earlier ones, so the ECDF comes after the band and the
    // reference to stay visible.
    if (!plot.ecdf.empty()) {
        out << "<path d=\"" << path_of(vertices(plot.ecdf, e))
            << "\" fill=\"none\" stroke=\"black\" stroke-width=\"1.4\"/>\n";
    }
    // The legend, top left inside the frame.
    double legend_y = top + 18;
    // Each call moves legend_y down by one line, so a curve that is absent leaves no gap. `dash`
    // is inserted as raw attribute text, while the label is escaped.
    const auto legend = [&](const std::string& label, const std::string& stroke, const std::string& dash) {
        out << "<line x1=\"" << svg_number(left + 10) << "\" x2=\"" << svg_number(left + 34) << "\" y1=\""
            << svg_number(legend_y - 4) << "\" y2=\"" << svg_number(legend_y - 4) << "\" stroke=\"" << stroke
            << "\" stroke-width=\"2\"" << dash << "/>\n<text x=\"" << svg_number(left + 40) << "\" y=\""
            << svg_number(legend_y) << "\">" << escaped(label) << "</text>\n";
        legend_y += 16;
    };
    if (!plot.ecdf.empty()) legend(plot.ecdf.label, "black", "");
    if (!plot.reference.empty()) legend(plot.reference.label, "#1f77b4", "");
    if (!plot.lower.empty())
        legend(plot.lower.label + " .. " + plot.upper.label, "#1f77b4", " stroke-dasharray=\"4 3\"");
    out << "</svg>\n";
    return out.str();
}

std::string text_plot(const PlotSteps& plot, int width, int height) {
    const Extent e = extent_of(plot);
    // One row more than `height`, so that both 1 (row 0) and 0 (row `height`) have a row. At
    // height 20 a row stands for 0.05, and 0.73 rounds to row 5.
    std::vector<std::string> grid(static_cast<std::size_t>(height + 1),
                                  std::string(static_cast<std::size_t>(width), ' '));
    const auto row_of = [&](double y) { return static_cast<int>(std::lround((1 - std::clamp(y, 0.0, 1.0)) * height)); };
    // Samples the middle of the column, hence the added half.
    const auto x_at = [&](int column) { return e.left + (column + 0.5) / width * (e.right - e.left); };
    const auto put = [&](int column, int row, char mark) {
        grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = mark;
    };
    // The band's inside, then its edges, F, and the ECDF on top, each step's riser drawn
    // between the rows of two neighbouring columns.
    const bool band = !plot.lower.empty() && !plot.upper.empty();
    for (int c = 0; band && c < width; ++c) {
        // Rows count downwards, so the upper edge has the smaller row number and the fill runs
        // from it to the lower one.
        const int high = row_of(value_at(plot.upper, x_at(c))), low = row_of(value_at(plot.lower, x_at(c)));
        for (int r = high; r <= low; ++r) put(c, r, '.');
    }
    const auto draw = [&](const Curve& curve, char mark, char riser) {
        if (curve.empty()) return;
        int previous = -1;
        for (int c = 0; c < width; ++c) {
            const int r = row_of(value_at(curve, x_at(c)));
            // A previous of -1 means no column is drawn yet. A move from row 12 to row 7 fills
            // rows 8 to 11 of the new column, so that steep parts stay connected.
            if (previous >= 0 && std::abs(r - previous) > 1) {
                for (int k = std::min(r, previous) + 1; k < std::max(r, previous); ++k) put(c, k, riser);
            }
            put(c, r, mark);
            previous = r;
        }
    };
    // Later marks overwrite earlier ones in the grid, so the order of these calls decides what
    // shows where curves meet.
    if (band) {
        draw(plot.lower, ':', ':');
        draw(plot.upper, ':', ':');
    }
    draw(plot.reference, '-', '|');
    draw(plot.ecdf, '*', '*');
    std::ostringstream out;
    out << plot.title << "\n";
    for (int r = 0; r <= height; ++r) {
        const double y = 1 - static_cast<double>(r) / height;
        char label[16];
        // At height 20 the labels are 1.00, 0.75, 0.50, 0.25 and 0.00. Both formats are seven
        // characters wide, which keeps the rows aligned.
        if (r % 5 == 0) {
            std::snprintf(label, sizeof label, "%5.2f |", y);
        } else {
            std::snprintf(label, sizeof label, "      |");
        }
        out << label << grid[static_cast<std::size_t>(r)] << "\n";
    }
    out << "      +" << std::string(static_cast<std::size_t>(width), '-') << "\n";
    char axis[160];
    const std::string left_text = tick_text(e.left), right_text = tick_text(e.right);
    // The left label is padded so that the right one ends under the last column: with 64 columns
    // and "1.08" the padding is to 60. The minimum of 1 keeps the field width positive when the
    // plot is narrower than the label.
    std::snprintf(axis, sizeof axis, "       %-*s%s", std::max(1, width - static_cast<int>(right_text.size())),
                  left_text.c_str(), right_text.c_str());
    out << axis << "\n";
    if (!plot.ecdf.empty()) out << "       * " << plot.ecdf.label << "\n";
    if (!plot.reference.empty()) out << "       - " << plot.reference.label << "\n";
    if (band) out << "       : . " << plot.lower.label << " .. " << plot.upper.label << " (the band)\n";
    return out.str();
}

void write_plot(const std::string& target, const PlotSteps& plot) {
    if (target == "-") {
        std::cout << text_plot(plot) << std::flush;
        return;
    }
    // The whole document is built before any file is created, so a failure while drawing leaves no
    // temporary file behind.
    write_whole_file(target, svg_plot(plot));
}

}  // namespace bandprob
