#pragma once

#include <QtGlobal>

#include <optional>
#include <string_view>

// Kubernetes resource quantities ("250m", "1.5", "128Mi", "1e6", "1500000n") read exactly, as the
// API machinery reads them: a signed decimal number, then one suffix: binary (Ki … Ei), decimal
// (n, u, m, "", k, M, G, T, P, E) or a decimal exponent (e3, E-2). A value is scaled to whole
// units of 10^scale and rounded away from zero, as Kubernetes rounds (0.1m of CPU is 1m), and
// capped at 2^63-1 in magnitude.
namespace quantity {

// The longest text taken for a quantity: the cluster's own are a dozen characters.
inline constexpr size_t kMaxLength = 64;

// The quantity in units of 10^scale (scale -3: thousandths), or nothing when `text` is not a
// quantity (empty, spaces, an unknown suffix, no digits, longer than kMaxLength).
[[nodiscard]] std::optional<qint64> scaled(std::string_view text, int scale);

// CPU in millicores ("250m" -> 250, "1" -> 1000, "1500000n" -> 2).
[[nodiscard]] inline std::optional<qint64> milliValue(std::string_view text) {
    return scaled(text, -3);
}
// Memory in bytes ("128Mi" -> 134217728, "1e6" -> 1000000).
[[nodiscard]] inline std::optional<qint64> value(std::string_view text) {
    return scaled(text, 0);
}

} // namespace quantity
