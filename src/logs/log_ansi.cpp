#include "logs/log_ansi.h"

#include "utils/theme.h"

#include <algorithm>
#include <array>
#include <optional>

namespace logview {

namespace {

constexpr char16_t kBel = 0x07;
constexpr char16_t kStringTerminator = 0x9C; // ST, 8-bit form of ESC "\"

constexpr bool within(char16_t c, char16_t low, char16_t high) {
    return c >= low && c <= high;
}

// ESC and these start a string that runs to its terminator: OSC, DCS, SOS, PM, APC.
constexpr bool opensString(char16_t afterEsc) {
    return afterEsc == u']' || afterEsc == u'P' || afterEsc == u'X' || afterEsc == u'^' ||
           afterEsc == u'_';
}

// Whether the sequence [at, end) is an SGR: ESC "[", parameters of digits, ";" and ":" only
// (a private marker such as "?" or ">" makes it another sequence), final "m".
bool isSgr(QStringView text, qsizetype at, qsizetype end) {
    if (end < at + 3 || text[at + 1] != u'[' || text[end - 1] != u'm')
        return false;
    for (qsizetype i = at + 2; i < end - 1; ++i) {
        const char16_t c = text[i].unicode();
        if (!within(c, u'0', u';'))
            return false;
    }
    return true;
}

// One SGR parameter: its value (-1 when empty) and whether a ":" joined it to the one before.
struct SgrParameter {
    int value = -1;
    bool sub = false;
};

struct SgrParameters {
    std::array<SgrParameter, kMaxSgrParameters> at;
    int count = 0;
};

SgrParameters readParameters(QStringView params) {
    SgrParameters out;
    int value = -1;
    bool sub = false;
    const auto push = [&] {
        if (out.count < kMaxSgrParameters)
            out.at[size_t(out.count++)] = SgrParameter{value, sub};
    };
    for (const QChar ch : params) {
        const char16_t c = ch.unicode();
        if (within(c, u'0', u'9')) {
            value = std::min((value < 0 ? 0 : value) * 10 + int(c - u'0'), 99'999);
            continue;
        }
        push();
        if (out.count == kMaxSgrParameters)
            return out;
        sub = c == u':';
        value = -1;
    }
    push();
    return out;
}

int valueOr0(const SgrParameter &p) {
    return std::max(p.value, 0);
}

// A colour from "5;n" or "2;r;g;b" (the values after 38, 48 or 58); none when out of range.
std::optional<AnsiColour> colourOf(int mode, const int *values, int count) {
    if (mode == 5 && count >= 1 && values[0] <= 255)
        return AnsiColour{AnsiColour::Kind::Indexed, quint8(values[0]), 0};
    if (mode == 2 && count >= 3 && values[0] <= 255 && values[1] <= 255 && values[2] <= 255)
        return AnsiColour{AnsiColour::Kind::Rgb, 0,
                          quint32(values[0]) << 16 | quint32(values[1]) << 8 | quint32(values[2])};
    return std::nullopt;
}

void setColour(AnsiStyle &style, int code, std::optional<AnsiColour> colour) {
    if (!colour)
        return;
    if (code == 38)
        style.foreground = *colour;
    else if (code == 48)
        style.background = *colour;
    // 58, the underline's colour, is read (so its values are not taken for codes) and left.
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

void applyCode(AnsiStyle &style, int code) {
    if (inRange(code, 30, 37) || inRange(code, 90, 97)) {
        style.foreground = {AnsiColour::Kind::Indexed, quint8(code < 90 ? code - 30 : code - 82)};
        return;
    }
    if (inRange(code, 40, 47) || inRange(code, 100, 107)) {
        style.background = {AnsiColour::Kind::Indexed, quint8(code < 100 ? code - 40 : code - 92)};
        return;
    }
    switch (code) {
    case 0:
        style = AnsiStyle{};
        break;
    case 1:
        style.bold = true;
        break;
    case 2:
        style.faint = true;
        break;
    case 3:
        style.italic = true;
        break;
    case 4:
        style.underline = true;
        break;
    case 7:
        style.reverse = true;
        break;
    case 22:
        style.bold = style.faint = false;
        break;
    case 23:
        style.italic = false;
        break;
    case 24:
        style.underline = false;
        break;
    case 27:
        style.reverse = false;
        break;
    case 39:
        style.foreground = {};
        break;
    case 49:
        style.background = {};
        break;
    default: // blink, conceal, strike-through, fonts…: not drawn
        break;
    }
}

void applySgr(AnsiStyle &style, QStringView params) {
    const SgrParameters p = readParameters(params);
    int i = 0;
    while (i < p.count) {
        const int code = valueOr0(p.at[size_t(i)]);
        int end = i + 1; // past the ":" sub-parameters of this one
        while (end < p.count && p.at[size_t(end)].sub)
            ++end;
        const bool colourCode = code == 38 || code == 48 || code == 58;
        if (end > i + 1) {
            // The ":" forms: 38:5:n, 38:2:colour-space:r:g:b (also without the colour space),
            // 4:n for the underline's kind (0: none).
            std::array<int, 5> values{};
            const int count = std::min(end - i - 1, int(values.size()));
            for (int k = 0; k < count; ++k)
                values[size_t(k)] = valueOr0(p.at[size_t(i + 1 + k)]);
            if (colourCode && count >= 1) {
                const int skip = values[0] == 2 && count >= 5 ? 2 : 1; // past the colour space
                setColour(style, code, colourOf(values[0], values.data() + skip, count - skip));
            } else if (code == 4) {
                style.underline = values[0] != 0;
            } else if (!colourCode) {
                applyCode(style, code);
            }
            i = end;
            continue;
        }
        if (colourCode) {
            // The ";" forms: 38;5;n and 38;2;r;g;b take the parameters after them.
            if (i + 1 >= p.count)
                return;
            const int mode = valueOr0(p.at[size_t(i + 1)]);
            const int wanted = mode == 5 ? 1 : mode == 2 ? 3 : 0;
            if (i + 2 + wanted > p.count)
                return;
            std::array<int, 3> values{};
            for (int k = 0; k < wanted; ++k)
                values[size_t(k)] = valueOr0(p.at[size_t(i + 2 + k)]);
            setColour(style, code, colourOf(mode, values.data(), wanted));
            i += 2 + wanted;
            continue;
        }
        applyCode(style, code);
        i = end;
    }
}

quint32 hexValue(const char *hex) {
    quint32 value = 0;
    for (const char *c = hex + 1; *c; ++c) {
        const char d = *c;
        value = value * 16 + quint32(d <= '9' ? d - '0' : (d >= 'a' ? d - 'a' + 10 : d - 'A' + 10));
    }
    return value & 0xFFFFFFu;
}

QString hexText(quint32 rgb) {
    return u'#' + QString::number(rgb & 0xFFFFFFu, 16).rightJustified(6, u'0').toUpper();
}

std::optional<quint32> rgbOf(const AnsiColour &colour) {
    switch (colour.kind) {
    case AnsiColour::Kind::Default:
        return std::nullopt;
    case AnsiColour::Kind::Indexed:
        return hexValue(indexedColourHex(colour.index).toLatin1().constData());
    case AnsiColour::Kind::Rgb:
        return colour.rgb;
    }
    return std::nullopt;
}

quint32 halfway(quint32 from, quint32 to) {
    quint32 out = 0;
    for (int shift : {16, 8, 0})
        out |= ((((from >> shift) & 0xFF) + ((to >> shift) & 0xFF)) / 2) << shift;
    return out;
}

} // namespace

qsizetype escapeSequenceEnd(QStringView text, qsizetype at) {
    const qsizetype n = text.size();
    const qsizetype bound = std::min(n, at + kMaxEscapeLength);
    if (at + 1 >= bound)
        return at + 1; // a lone ESC at the end
    const char16_t next = text[at + 1].unicode();
    qsizetype i = at + 2;
    if (next == u'[') {
        while (i < bound && within(text[i].unicode(), 0x30, 0x3F))
            ++i;
        while (i < bound && within(text[i].unicode(), 0x20, 0x2F))
            ++i;
        if (i < bound && within(text[i].unicode(), 0x40, 0x7E))
            ++i;
        return i;
    }
    if (opensString(next)) {
        // To BEL, ST or ESC "\"; an ESC of anything else starts the next sequence and a line
        // feed ends the line, so neither is taken.
        for (; i < bound; ++i) {
            const char16_t c = text[i].unicode();
            if (c == kBel || c == kStringTerminator)
                return i + 1;
            if (c == kEscape)
                return i + 1 < bound && text[i + 1] == u'\\' ? i + 2 : i;
            if (c == u'\n')
                return i;
        }
        return i;
    }
    if (within(next, 0x20, 0x2F)) { // intermediates, then a final byte: ESC ( B
        i = at + 1;
        while (i < bound && within(text[i].unicode(), 0x20, 0x2F))
            ++i;
        if (i < bound && within(text[i].unicode(), 0x30, 0x7E))
            ++i;
        return i;
    }
    if (within(next, 0x30, 0x7E)) // ESC 7, ESC c, ESC =
        return at + 2;
    return at + 1; // a lone ESC
}

AnsiLine readAnsiLine(QStringView line, qsizetype limit) {
    AnsiLine out;
    if (limit < 0)
        limit = line.size();
    if (!hasEscape(line)) {
        out.text = line.first(std::min(limit, line.size())).toString();
        return out;
    }
    out.text.reserve(std::min(limit, line.size()));
    AnsiStyle style;
    qsizetype runStart = 0; // where the text in `style` began
    const auto closeRun = [&] {
        if (!style.isPlain() && out.text.size() > runStart)
            out.runs.append(AnsiRun{runStart, out.text.size() - runStart, style});
        runStart = out.text.size();
    };
    const qsizetype n = line.size();
    qsizetype at = 0;
    while (at < n && out.text.size() < limit) {
        qsizetype esc = line.indexOf(QChar(kEscape), at);
        if (esc < 0)
            esc = n;
        out.text += line.sliced(at, std::min(esc - at, limit - out.text.size()));
        if (esc == n)
            break;
        at = escapeSequenceEnd(line, esc);
        if (isSgr(line, esc, at)) {
            AnsiStyle next = style;
            applySgr(next, line.sliced(esc + 2, at - esc - 3));
            if (next != style) {
                closeRun();
                style = next;
            }
        }
    }
    closeRun();
    return out;
}

QString withoutEscapes(const QString &text) {
    const QStringView view(text);
    qsizetype esc = view.indexOf(QChar(kEscape));
    if (esc < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (esc >= 0) {
        out += view.sliced(at, esc - at);
        at = escapeSequenceEnd(view, esc);
        esc = view.indexOf(QChar(kEscape), at);
    }
    out += view.sliced(at);
    return out;
}

QStringList withoutEscapes(const QStringList &lines) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out.append(withoutEscapes(line));
    return out;
}

namespace {

// Whether `raw` without its escapes is `text`, read in place; `kept`: where in `raw` the text's
// first `keep` characters end (all of `raw` when it is shorter).
bool readsAs(QStringView raw, QStringView text, qsizetype keep, qsizetype &kept) {
    kept = keep == 0 ? 0 : raw.size();
    qsizetype matched = 0; // characters of `text` met so far
    qsizetype at = 0;
    while (at < raw.size()) {
        qsizetype esc = raw.indexOf(QChar(kEscape), at);
        if (esc < 0)
            esc = raw.size();
        const qsizetype length = esc - at;
        if (matched + length > text.size() ||
            raw.sliced(at, length) != text.sliced(matched, length))
            return false;
        if (matched < keep && matched + length >= keep)
            kept = at + (keep - matched);
        matched += length;
        at = esc < raw.size() ? escapeSequenceEnd(raw, esc) : esc;
    }
    return matched == text.size();
}

} // namespace

// The shown lines are the source lines that the filter kept, and it keeps a line by its text
// alone: walking both in source order, the first source line that reads as the next shown line
// is the one it came from (an earlier equal line would have been kept too).
QStringList escapedSourceLines(const QStringList &shown, const QList<QStringView> &source,
                               bool newestFirst, qsizetype keep) {
    if (std::none_of(source.cbegin(), source.cend(), hasEscape))
        return {};
    QStringList out(shown.size());
    const qsizetype count = shown.size();
    qsizetype placed = 0;
    for (const QStringView raw : source) {
        if (placed == count)
            break;
        const qsizetype row = newestFirst ? count - 1 - placed : placed;
        if (!hasEscape(raw)) {
            if (raw == shown[row])
                ++placed;
            continue;
        }
        qsizetype kept = 0;
        if (readsAs(raw, shown[row], keep < 0 ? raw.size() : keep, kept)) {
            out[row] = raw.first(kept).toString();
            ++placed;
        }
    }
    return out;
}

QString indexedColourHex(int index) {
    index = std::clamp(index, 0, 255);
    if (index < 16)
        return QString::fromLatin1(AppTheme::terminalPalette[index]);
    if (index >= 232) {
        const quint32 grey = quint32(8 + 10 * (index - 232));
        return hexText(grey << 16 | grey << 8 | grey);
    }
    // The 6×6×6 cube of the 256-colour palette, with its usual levels.
    static constexpr std::array<quint32, 6> levels{0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return hexText(levels[size_t(cube / 36)] << 16 | levels[size_t(cube / 6 % 6)] << 8 |
                   levels[size_t(cube % 6)]);
}

AnsiLook ansiLook(const AnsiStyle &style) {
    std::optional<quint32> fg = rgbOf(style.foreground);
    std::optional<quint32> bg = rgbOf(style.background);
    if (style.reverse) {
        const quint32 text = fg.value_or(hexValue(AppTheme::text));
        fg = bg.value_or(hexValue(AppTheme::background));
        bg = text;
    }
    if (style.faint)
        fg = halfway(fg.value_or(hexValue(AppTheme::text)),
                     bg.value_or(hexValue(AppTheme::background)));
    AnsiLook look;
    if (fg)
        look.color = hexText(*fg);
    if (bg)
        look.background = hexText(*bg);
    look.bold = style.bold;
    look.italic = style.italic;
    look.underline = style.underline;
    return look;
}

} // namespace logview
