/*
 * Looks a pod status up in a small table of words and falls back to the muted colour.
 */
#include "utils/theme.h"

#include <array>
#include <utility>

namespace AppTheme {

QString getStatusColor(QStringView status) {
    static constexpr std::array<std::pair<const char16_t *, const char *>, 5> table{{
        {u"running", green},
        {u"pending", amber},
        {u"failed", red},
        {u"error", red},
        {u"succeeded", cyan},
    }};
    // Only the input is lowered, so the table's words must be lower case to match.
    const QString lower = status.toString().toLower();
    for (const auto &[word, colour] : table) {
        if (lower == QStringView(word))
            return QString::fromLatin1(colour);
    }
    return QString::fromLatin1(mutedText);
}

} // namespace AppTheme
