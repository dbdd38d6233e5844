#include "models/quantity.h"

#include <algorithm>
#include <limits>
#include <string>

namespace quantity {

namespace {

using u128 = unsigned __int128;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

struct Suffix {
    int exp10 = 0;
    int exp2 = 0;
};

// The suffixes of the three forms; the exponent form is read by the caller.
std::optional<Suffix> namedSuffix(std::string_view s) {
    if (s.empty())
        return Suffix{};
    if (s.size() == 2 && s[1] == 'i') {
        static constexpr std::string_view binary = "KMGTPE";
        const size_t at = binary.find(s[0]);
        if (at == std::string_view::npos)
            return std::nullopt;
        return Suffix{0, int(at + 1) * 10};
    }
    if (s.size() != 1)
        return std::nullopt;
    switch (s[0]) {
    case 'n':
        return Suffix{-9, 0};
    case 'u':
        return Suffix{-6, 0};
    case 'm':
        return Suffix{-3, 0};
    case 'k':
        return Suffix{3, 0};
    case 'M':
        return Suffix{6, 0};
    case 'G':
        return Suffix{9, 0};
    case 'T':
        return Suffix{12, 0};
    case 'P':
        return Suffix{15, 0};
    case 'E':
        return Suffix{18, 0};
    default:
        return std::nullopt;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "e3", "E-2", "e+10": the exponent, held within ±100000 (further changes nothing: every
// result is then 0-rounded-up or capped).
std::optional<int> exponentSuffix(std::string_view s) {
    if (s.size() < 2 || (s[0] != 'e' && s[0] != 'E'))
        return std::nullopt;
    size_t at = 1;
    bool negative = false;
    if (s[at] == '+' || s[at] == '-') {
        negative = s[at] == '-';
        ++at;
    }
    if (at == s.size())
        return std::nullopt;
    int exponent = 0;
    for (; at < s.size(); ++at) {
        if (!isDigit(s[at]))
            return std::nullopt;
        exponent = std::min(exponent * 10 + (s[at] - '0'), 100000);
    }
    return negative ? -exponent : exponent;
}

} // namespace

std::optional<qint64> scaled(std::string_view text, int scale) {
    if (text.empty() || text.size() > kMaxLength)
        return std::nullopt;
    size_t at = 0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    // The significant digits, the decimal point's place among them.
    std::string digits;
    qsizetype pointAt = -1;
    bool anyDigit = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            anyDigit = true;
            if (digits.empty() && c == '0' && pointAt < 0)
                continue; // a leading zero of the whole part
            digits.push_back(c);
        } else if (c == '.' && pointAt < 0) {
            pointAt = qsizetype(digits.size());
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    const std::string_view rest = text.substr(at);
    Suffix suffix;
    if (const auto named = namedSuffix(rest))
        suffix = *named;
    else if (const auto exponent = exponentSuffix(rest))
        suffix.exp10 = *exponent;
    else
        return std::nullopt;

    // value = 0.DIGITS × 10^point × 10^exp10 × 2^exp2, in units of 10^scale: the whole part is
    // the first `point` digits.
    qsizetype whole = pointAt < 0 ? qsizetype(digits.size()) : pointAt;
    // Zeros right after the point are not significant either: the first digit is then not 0.
    const size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, firstSignificant);
    whole -= qsizetype(firstSignificant);
    const qsizetype point = whole + suffix.exp10 - scale;
    u128 integer = 0;
    // Twenty whole digits are at least 10^19, past 2^63.
    bool capped = !digits.empty() && point > 19;
    if (!capped) {
        for (qsizetype i = 0; i < point; ++i) {
            const int d = i < qsizetype(digits.size()) ? digits[size_t(i)] - '0' : 0;
            integer = integer * 10 + u128(d);
        }
    }
    // The fraction: 38 digits exactly (10^38 < 2^127), whatever lies past them only sets `sticky`.
    constexpr int kFractionDigits = 38;
    u128 fraction = 0;
    u128 unit = 1; // 10^kFractionDigits
    bool sticky = false;
    if (!capped) {
        for (int i = 0; i < kFractionDigits; ++i) {
            const qsizetype place = point + i;
            const int d =
                place >= 0 && place < qsizetype(digits.size()) ? digits[size_t(place)] - '0' : 0;
            fraction = fraction * 10 + u128(d);
            unit *= 10;
        }
        for (qsizetype place = std::max<qsizetype>(point + kFractionDigits, 0);
             place < qsizetype(digits.size()); ++place)
            sticky = sticky || digits[size_t(place)] != '0';
    }
    // × 2^exp2: the whole part shifts; the fraction is divided out a bit at a time, rounded up.
    if (!capped) {
        for (int i = 0; i < suffix.exp2; ++i) {
            integer <<= 1;
            if (integer > u128(kMax)) {
                capped = true;
                break;
            }
            fraction <<= 1; // fraction < unit < 2^127
            if (fraction >= unit) {
                fraction -= unit;
                integer += 1;
            }
        }
    }
    if (!capped && (fraction > 0 || sticky))
        integer += 1;
    if (capped || integer > u128(kMax))
        integer = u128(kMax);
    const auto magnitude = qint64(integer);
    return negative ? -magnitude : magnitude;
}

} // namespace quantity
