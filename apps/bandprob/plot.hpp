#ifndef BANDPROB_PLOT_HPP
#define BANDPROB_PLOT_HPP

#include <optional>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>

#include "arguments.hpp"

namespace bandprob {

// A curve of a picture: a right-continuous step function (y[i] on [x[i], x[i+1]), `before`
// left of x[0], the last value to the right end), or, with steps false, the line through the
// points (x ascending).
struct Curve {
    std::vector<double> x, y;
    std::string label;
    double before = 0;
    bool steps = true;
    bool empty() const { return x.empty(); }
};

// The picture of an ECDF with its band: the band's two edges (filled between), the reference
// curve (F, or nothing), the sample's ECDF, each optional.
struct PlotSteps {
    std::string title;
    Curve lower, upper, reference, ecdf;
};

// A number for a title: 6 significant digits ("0.05").
std::string short_number(double value);

// The ECDF of a sorted sample as a step curve: i/n from the i-th distinct value on.
Curve sample_steps(const std::vector<double>& sorted);

// F + shift (clamped to [0, 1]) across [left, right] as a line through 400 points and, at each
// jump of F there, its bottom and top: continuous, discrete and mixed F alike.
Curve distribution_curve(const bandcore::Distribution& F, double left, double right, double shift, std::string label);

// The x range a picture of this sample shows: its values with a margin of 8% on each side.
std::pair<double, double> sample_extent(const std::vector<double>& sorted);

// --plot PICTURE, checked before any computation: nothing without it; "-" is refused with
// --json (both would go to standard output), any name but *.svg is refused.
std::optional<std::string> plot_option(const Arguments& arguments);

// `target` "-": the picture in text, 72 columns, on standard output (before the report; not
// with --json). A name ending in .svg: an SVG file, written to a temporary file beside it and
// renamed onto it, so that a reader never sees half a picture and a failure leaves the
// previous file. Any other name is refused (PNG: convert the SVG, e.g. with rsvg-convert).
void write_plot(const std::string& target, const PlotSteps& plot);

// The text picture itself, `width` x `height` characters of plot area.
std::string text_plot(const PlotSteps& plot, int width = 64, int height = 20);
// The SVG document itself.
std::string svg_plot(const PlotSteps& plot);

}  // namespace bandprob

#endif
