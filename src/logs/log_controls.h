#pragma once

#include <QString>
#include <QStringView>

// Characters of log text that act instead of showing. In the log area each is drawn as a visible
// symbol of its own (one for one, so offsets into a line stay as they are); text that leaves the
// application for a terminal or an editor (Copy, Save) loses them, with the terminal control
// sequences they start.
namespace logview {

// C0 controls but tab, DEL, C1 controls, the bidirectional formatting characters (embeddings,
// overrides, isolates and the three marks: they can make text read in another order than it is
// stored, "evil" shown as "live"), the two Unicode line and paragraph separators and the two
// non-characters a text document keeps for its frames (a text item would break the line at
// any of these four). Line feed is one too: it never reaches a log line, but a field of the
// fields view may hold one.
[[nodiscard]] constexpr bool isActingCharacter(char16_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x061C ||
           (c >= 0x200E && (c <= 0x200F || (c >= 0x2028 && c <= 0x202E) ||
                            (c >= 0x2066 && c <= 0x2069) || c == 0xFDD0 || c == 0xFDD1));
}

// What the log area draws in place of an acting character: its Control Picture (␛ for ESC, ␍
// for CR, ␡ for DEL), an arrow for a bidirectional character (→ left-to-right, ← right-to-left,
// ↔ the ends of embeddings and isolates, and the first-strong isolate), ␤ and ¶ for the line and
// paragraph separators, ◆ for a C1 control, � for the frame non-characters. Any other character
// is itself.
[[nodiscard]] char16_t visibleSymbol(char16_t c);

// `text` as it may go to the clipboard or into a file that a terminal may show: terminal control
// sequences are dropped whole (CSI such as ESC [201~, the end of a bracketed paste; OSC, DCS, SOS,
// PM and APC strings; the short ESC forms; their 8-bit C1 forms), and so are the other C0 and C1
// controls but tab and line feed, a CR that does not end a line, DEL and the bidirectional
// formatting characters. A string (OSC, DCS…) without its terminator ends at the line's end; one
// that ESC starts, also after kMaxEscapeLength characters, as the log area reads it
// (escapeSequenceEnd). Text that holds none of these comes back as it is (shared, not copied).
[[nodiscard]] QString withoutControls(const QString &text);

} // namespace logview
