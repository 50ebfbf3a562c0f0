// TEMPORARY: the registry of families as bandprob's help listed them, until the library's own
// implementation of <bandcore/families.hpp> is in; then this file goes.

#include <bandcore/families.hpp>

#include <sstream>

namespace bandcore {

// Holds a fixed registry of distribution families and the help text that lists them. families()
// and distribution_forms() each build their list on the first call and then return a reference to
// that same list, which is why the pointers from find_family stay valid while the program runs.
// usage() derives its text from a registry entry, but families_help() prints a separate fixed
// text, so a changed family or parameter range has to be edited in both.
std::string Family::usage() const {
    std::string text = name + ":";
    // The comma goes before each parameter except the first: "mu" and "sigma" give
    // "normal:mu,sigma". A family without parameters would end at the colon.
    for (std::size_t i = 0; i < parameters.size(); ++i) text += (i ? "," : "") + parameters[i];
    return text;
}

const std::vector<Family>& families() {
    // Built once, even if several threads make the first call together. The entries are filled by
    // position, so two neighbouring fields of one type can be swapped without an error. The first
    // of the two flags is true for exactly the discrete families listed here.
    static const std::vector<Family> list = {
        {"uniform", {"a", "b"}, "a < b", "uniform on (a, b)", false, true, 0},
        {"normal", {"mu", "sigma"}, "sigma > 0", "normal", false, true, 0},
        {"exponential", {"rate"}, "rate > 0", "exponential", false, true, 0},
        {"gamma", {"shape", "scale"}, "shape > 0, scale > 0", "gamma", false, false, 0},
        {"beta", {"a", "b"}, "0 < a, b <= 1e15", "beta", false, false, 0},
        {"lognormal", {"mu", "sigma"}, "sigma > 0", "log X ~ normal(mu, sigma)", false, false, 0},
        {"weibull", {"shape", "scale"}, "shape > 0, scale > 0", "Weibull", false, false, 0},
        {"chi-squared", {"k"}, "k > 0", "chi-squared with k degrees of freedom", false, false, 0},
        {"student-t", {"nu"}, "nu > 0", "Student's t with nu degrees of freedom", false, false, 0},
        {"logistic", {"mu", "s"}, "s > 0", "logistic", false, false, 0},
        {"cauchy", {"x0", "gamma"}, "gamma > 0", "Cauchy", false, false, 0},
        {"laplace", {"mu", "b"}, "b > 0", "Laplace", false, false, 0},
        {"binomial", {"n", "p"}, "whole 0 <= n <= 10^7, 0 <= p <= 1", "binomial", true, true, 1},
        {"poisson", {"lambda"}, "0 < lambda <= 10^7", "Poisson", true, true, 0},
        {"negative-binomial", {"r", "p"}, "r > 0, 0 < p <= 1", "failures before the r-th success", true, false, 0},
        {"geometric", {"p"}, "0 < p <= 1", "failures before the first success", true, false, 0},
        {"hypergeometric",
         {"N", "K", "n"},
         "whole 0 <= K, n <= N <= 10^7",
         "successes in n draws without replacement from N items of which K are successes",
         true,
         false,
         0},
        {"discrete-uniform", {"a", "b"}, "whole a <= b, at most 10^7 apart", "uniform on a, ..., b", true, true, 0},
        {"bernoulli", {"p"}, "0 <= p <= 1", "Bernoulli", true, false, 0},
    };
    return list;
}

// The match is exact, including case and hyphens: "student-t" is found, "Student-t" gives nullptr.
// The name must come without its parameters, since "normal:0,1" equals no entry.
const Family* find_family(const std::string& name) {
    for (const Family& family : families()) {
        // The loop variable has to be a reference: the address of a copy would dangle once the
        // function returned.
        if (family.name == name) return &family;
    }
    return nullptr;
}

const std::vector<DistributionForm>& distribution_forms() {
    // These forms take a path in place of parameters and are kept out of families(), so
    // find_family("file") returns nullptr.
    static const std::vector<DistributionForm> list = {
        {"empirical:PATH", "the empirical distribution of a reference sample file"},
        {"file:PATH", "a distribution file (discrete or mixed)"},
    };
    return list;
}

std::string families_help(int indent) {
    // The list of 'bandprob ks --help' as it was, line for line.
    static const char* const lines =
        "uniform:a,b          a < b\n"
        "normal:mu,sigma      sigma > 0\n"
        "exponential:rate     rate > 0\n"
        "gamma:shape,scale    shape > 0, scale > 0\n"
        "beta:a,b             0 < a, b <= 1e15\n"
        "lognormal:mu,sigma   log X ~ normal(mu, sigma), sigma > 0\n"
        "weibull:shape,scale  shape > 0, scale > 0\n"
        "chi-squared:k        k > 0 degrees of freedom\n"
        "student-t:nu         nu > 0 degrees of freedom\n"
        "logistic:mu,s        s > 0\n"
        "cauchy:x0,gamma      gamma > 0\n"
        "laplace:mu,b         b > 0\n"
        "binomial:n,p             whole 0 <= n <= 10^7, 0 <= p <= 1\n"
        "poisson:lambda           0 < lambda <= 10^7\n"
        "negative-binomial:r,p    failures before the r-th success, r > 0, 0 < p <= 1\n"
        "geometric:p              failures before the first success, 0 < p <= 1\n"
        "hypergeometric:N,K,n     successes in n draws without replacement from N items\n"
        "                         of which K are successes; whole 0 <= K, n <= N <= 10^7\n"
        "discrete-uniform:a,b     whole a <= b, at most 10^7 apart\n"
        "bernoulli:p              0 <= p <= 1\n"
        "empirical:PATH           the empirical distribution of the sample in PATH (a file as\n"
        "                         for kstest): a jump of k/m at a value seen k times in m\n"
        "file:PATH                a distribution file (discrete or mixed)\n";
    // A zero or negative indent gives an empty margin. The test has to come before the cast,
    // because -1 converted to size_t is a huge length that the string constructor would refuse.
    const std::string margin(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
    // Reading the text line by line puts the margin before every line, continuation lines
    // included. The final line break of the list does not produce an extra empty line.
    std::istringstream in(lines);
    std::string line, text;
    while (std::getline(in, line)) text += margin + line + "\n";
    // Each line, the last one too, ends in a line break, so the caller can append text directly.
    return text;
}

}  // namespace bandcore
