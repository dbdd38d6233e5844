#include "logs/log_controls.h"

#include "logs/log_ansi.h"

namespace logview {

namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBel = 0x07;
constexpr char16_t kStringTerminator = 0x9C; // ST, 8-bit form of ESC "\"

// The characters that clean text loses: the acting ones but line feed, the separators and the
// frame non-characters, which only break a line where a text item draws them.
constexpr bool isDropped(char16_t c) {
    return isActingCharacter(c) && c != u'\n' && c != 0x2028 && c != 0x2029 && c != 0xFDD0 &&
           c != 0xFDD1;
}

// These 8-bit introducers start a string that runs to its terminator: OSC, DCS, SOS, PM, APC.
constexpr bool opensStringC1(char16_t c) {
    return c == 0x9D || c == 0x90 || c == 0x98 || c == 0x9E || c == 0x9F;
}

// Past a CSI's parameter and intermediate bytes and its final byte, from `at` (just after
// "ESC [" or its 8-bit form). A CSI cut short by any other character ends before it.
qsizetype skipCsi(QStringView text, qsizetype at) {
    const qsizetype n = text.size();
    while (at < n && text[at].unicode() >= 0x30 && text[at].unicode() <= 0x3F)
        ++at;
    while (at < n && text[at].unicode() >= 0x20 && text[at].unicode() <= 0x2F)
        ++at;
    if (at < n && text[at].unicode() >= 0x40 && text[at].unicode() <= 0x7E)
        ++at;
    return at;
}

// Past a string's body and its terminator (BEL, ESC "\" or ST), from `at`. An ESC of anything
// else starts the next sequence and a line feed ends the line, so neither is taken.
qsizetype skipString(QStringView text, qsizetype at) {
    const qsizetype n = text.size();
    while (at < n) {
        const char16_t c = text[at].unicode();
        if (c == kBel || c == kStringTerminator)
            return at + 1;
        if (c == kEsc)
            return at + 1 < n && text[at + 1] == u'\\' ? at + 2 : at;
        if (c == u'\n')
            return at;
        ++at;
    }
    return at;
}

// Past the control sequence or acting character at `at`.
qsizetype skipControl(QStringView text, qsizetype at) {
    const char16_t c = text[at].unicode();
    if (c == 0x9B)
        return skipCsi(text, at + 1);
    if (opensStringC1(c))
        return skipString(text, at + 1);
    if (c != kEsc)
        return at + 1;
    // The log area reads the same sequences, so what it drops is what a copy loses.
    return escapeSequenceEnd(text, at);
}

} // namespace

char16_t visibleSymbol(char16_t c) {
    if (c < 0x20 && c != u'\t')
        return char16_t(0x2400 + c); // the Control Pictures, in the order of the codes
    switch (c) {
    case 0x7F:
        return 0x2421; // ␡
    // Left-to-right mark, embedding, override and isolate.
    case 0x200E:
    case 0x202A:
    case 0x202D:
    case 0x2066:
        return 0x2192; // →
    // Right-to-left and Arabic letter marks, right-to-left embedding, override and isolate.
    case 0x200F:
    case 0x061C:
    case 0x202B:
    case 0x202E:
    case 0x2067:
        return 0x2190; // ←
    // Pop directional formatting, first-strong isolate, pop directional isolate.
    case 0x202C:
    case 0x2068:
    case 0x2069:
        return 0x2194; // ↔
    case 0x2028:
        return 0x2424; // ␤
    case 0x2029:
        return 0x00B6; // ¶
    case 0xFDD0:
    case 0xFDD1:
        return 0xFFFD; // �
    default:
        return c >= 0x80 && c <= 0x9F ? char16_t(0x25C6) : c; // ◆ for a C1 control
    }
}

QString withoutControls(const QString &text) {
    const QStringView view(text);
    const qsizetype n = view.size();
    QString clean;
    qsizetype from = 0; // the start of the text not copied yet
    qsizetype at = 0;
    while (at < n) {
        const char16_t c = view[at].unicode();
        if (!isDropped(c) || (c == u'\r' && at + 1 < n && view[at + 1] == u'\n')) {
            ++at;
            continue;
        }
        if (from == 0)
            clean.reserve(n); // the first cut
        clean += view.sliced(from, at - from);
        at = skipControl(view, at); // always past `at`
        from = at;
    }
    if (from == 0)
        return text; // nothing was cut
    clean += view.sliced(from);
    return clean;
}

} // namespace logview
