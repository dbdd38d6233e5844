// The check that the app's QML shows text from outside as text, never as markup. Qt Quick's text
// items read anything that looks like HTML as rich text unless told otherwise: bold and hidden
// runs, links, and images fetched from wherever they point. Text from the cluster, kubectl or a
// file must never get there, so every text item states its format, and the controls whose style
// shows a text through an item that cannot be told (tooltips, button labels, combo box rows,
// dialog titles) are given one of ours.
//
//   quillmar_textformat_check DIR...        every *.qml under DIR: prints each finding as
//                                           file:line: rule: why, fails on any
//   quillmar_textformat_check --expect DIR  the check's own cases: each `// expect: RULE` comment
//                                           must be found on its line and nothing else; every
//                                           rule must be hit at least once
//
// A scanner, not a parser: comments and strings are skipped, braces are matched, and an
// object is an upper-case type name followed by "{" where objects can stand.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

// A string's text is kept without its quotes. The line is the one the token starts on, counted
// from 1, and lineStart stands in for the semicolons that QML mostly leaves out.
struct Token {
    enum Kind { Ident, String, Number, Punct, Regex };
    Kind kind;
    QString text;
    int line;
    bool lineStart; // the first token on its line
};

bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}
bool isIdentPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Whether a "/" after `prev` starts a regular expression rather than dividing.
bool regexMayFollow(const std::vector<Token> &tokens) {
    // With nothing before it, a slash has no left operand to divide.
    if (tokens.empty())
        return true;
    const Token &prev = tokens.back();
    // These read as identifiers but are followed by an expression: "return /x/" holds a regular
    // expression, while "width / 2" divides.
    static const QSet<QString> keywords = {
        QStringLiteral("return"), QStringLiteral("typeof"), QStringLiteral("case"),
        QStringLiteral("in"),     QStringLiteral("of"),     QStringLiteral("delete"),
        QStringLiteral("void"),   QStringLiteral("throw"),  QStringLiteral("new")};
    switch (prev.kind) {
    case Token::Ident:
        return keywords.contains(prev.text);
    case Token::Punct:
        // A closing bracket ends a value, so "(a + b) / 2" divides; after other punctuation, such
        // as "=" or "(", a value must begin.
        return prev.text != u")" && prev.text != u"]" && prev.text != u"}";
    // A string, number or regular expression is itself a value, so the slash divides it.
    default:
        return false;
    }
}

// One pass from left to right. Each branch must move i forward, or the loop would not end.
// Unterminated strings and comments run to the end of the text without an error.
std::vector<Token> tokenize(const QString &src) {
    std::vector<Token> tokens;
    const qsizetype n = src.size();
    qsizetype i = 0;
    int line = 1;
    bool lineStart = true;
    // The line is passed in because a string may span several lines, and the running count has
    // already moved past its start when it is pushed.
    const auto push = [&](Token::Kind kind, qsizetype from, qsizetype to, int at) {
        tokens.push_back({kind, src.mid(from, to - from), at, lineStart});
        lineStart = false;
    };
    // Counts the newlines it passes but leaves lineStart alone, so a token behind a block comment
    // that opens its line still counts as the first.
    const auto skipTo = [&](qsizetype to) {
        for (; i < to && i < n; ++i) {
            if (src[i] == u'\n')
                ++line;
        }
    };
    while (i < n) {
        const QChar c = src[i];
        // A null character past the end matches none of the comparisons below.
        const QChar next = i + 1 < n ? src[i + 1] : QChar();
        if (c == u'\n') {
            ++line;
            lineStart = true;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && next == u'/') {
            // Stops at the newline, not after it, so that the main loop counts it and sets
            // lineStart.
            while (i < n && src[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            skipTo(end < 0 ? n : end + 2);
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            const int at = line;
            qsizetype j = i + 1;
            while (j < n && src[j] != c) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. This can carry j past the end, which skipTo and mid both tolerate.
                if (src[j] == u'\\')
                    ++j;
                ++j;
            }
            const qsizetype from = i + 1;
            skipTo(j);
            push(Token::String, from, j, at);
            i = j + 1;
        } else if (c == u'/' && regexMayFollow(tokens)) {
            // A slash inside a character class does not close the expression, as in /[/]/. A
            // newline ends the scan, since a regular expression cannot span lines.
            qsizetype j = i + 1;
            bool inClass = false;
            while (j < n && src[j] != u'\n' && (inClass || src[j] != u'/')) {
                if (src[j] == u'\\')
                    ++j;
                else if (src[j] == u'[')
                    inClass = true;
                else if (src[j] == u']')
                    inClass = false;
                ++j;
            }
            // Steps over the closing slash and then takes the flags, so the "g" of /x/g does not
            // become an identifier.
            ++j;
            while (j < n && isIdentPart(src[j]))
                ++j;
            push(Token::Regex, i, j, line);
            i = j;
        } else if (isIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(src[j]))
                ++j;
            push(Token::Ident, i, j, line);
            i = j;
        } else if (c.isDigit()) {
            // Letters and dots are taken along, so 0xff and 1.5 are one token each.
            qsizetype j = i + 1;
            while (j < n && (isIdentPart(src[j]) || src[j] == u'.'))
                ++j;
            push(Token::Number, i, j, line);
            i = j;
        } else {
            // Punctuation is one character per token: "=>" gives two.
            push(Token::Punct, i, i + 1, line);
            ++i;
        }
    }
    return tokens;
}

struct Finding {
    int line;
    QString rule;
    QString why;
};

// One "name: value" in an object's body. A grouped name is kept whole, as in "font.bold".
struct Binding {
    QString name;
    int line;
    // The value is one string literal (or qsTr of one): text written here, not from outside.
    bool literal;
    // The value's first three tokens, joined ("Text.PlainText").
    QString head;
};

// One open brace. Script blocks and object literals get a frame too, with object false, so that
// every closing brace meets its own opening one.
struct Frame {
    bool object = false;
    QString type; // the last part of a qualified name: T.Label is Label
    int line = 0;
    bool root = false;
    // Bindings are read only while this is zero, so a line inside a multi-line call or array is
    // not taken for one.
    int nesting = 0; // open ( and [ inside the frame
    QList<Binding> bindings;

    // The first binding of that name wins. The pointer is good only while the frame lives and its
    // list is unchanged.
    [[nodiscard]] const Binding *binding(const QString &name) const {
        for (const Binding &b : bindings) {
            if (b.name == name)
                return &b;
        }
        return nullptr;
    }
};

// Text items, which read markup unless their textFormat says PlainText.
const QSet<QString> kTextTypes = {QStringLiteral("Text"),       QStringLiteral("Label"),
                                  QStringLiteral("TextEdit"),   QStringLiteral("TextArea"),
                                  QStringLiteral("CheckLabel"), QStringLiteral("PlaceholderText")};
// Controls whose style draws `text` through a label that reads markup and cannot be told not
// to: a text computed here needs a contentItem of ours.
const QSet<QString> kLabelledControls = {
    QStringLiteral("Button"),        QStringLiteral("ToolButton"),
    QStringLiteral("RoundButton"),   QStringLiteral("DelayButton"),
    QStringLiteral("CheckBox"),      QStringLiteral("RadioButton"),
    QStringLiteral("Switch"),        QStringLiteral("TabButton"),
    QStringLiteral("MenuItem"),      QStringLiteral("MenuBarItem"),
    QStringLiteral("ItemDelegate"),  QStringLiteral("CheckDelegate"),
    QStringLiteral("RadioDelegate"), QStringLiteral("SwitchDelegate"),
    QStringLiteral("SwipeDelegate")};

// Every rule name that step() and judge() report. checkExpectations() asks for a case of each, so
// a new rule belongs here too, spelled in lower-case letters and hyphens, which is all its pattern
// reads.
const QStringList kRules = {QStringLiteral("text-format"),       QStringLiteral("not-plain"),
                            QStringLiteral("tooltip"),           QStringLiteral("attached-tooltip"),
                            QStringLiteral("icon-label"),        QStringLiteral("control-text"),
                            QStringLiteral("combobox-delegate"), QStringLiteral("dialog-header"),
                            QStringLiteral("groupbox-label")};

// What follows the literal decides as well: "Save" alone is literal, but "Save " + name is not,
// nor is qsTr("Open %1").arg(name), where a dot comes after the bracket.
bool isLiteral(const std::vector<Token> &t, size_t k) {
    size_t end = 0;
    if (k < t.size() && t[k].kind == Token::String)
        end = k + 1;
    else if (k + 3 < t.size() && t[k].text == u"qsTr" && t[k + 1].text == u"(" &&
             t[k + 2].kind == Token::String && t[k + 3].text == u")")
        end = k + 4;
    else
        return false;
    // The text ends right after the literal, so nothing can continue it.
    if (end >= t.size())
        return true;
    const Token &after = t[end];
    if (after.text == u";" || after.text == u"}")
        return true;
    // A new statement on the next line; an operator there continues the expression.
    return after.lineStart && after.kind != Token::Punct;
}

// Walks the tokens once with a stack of open braces. An object is judged when its brace closes,
// because its bindings may stand in any order among its children and are all known only then.
class FileCheck {
public:
    FileCheck(const QString &fileName, const QString &src)
        : m_fileName(fileName), m_tokens(tokenize(src)) {}

    // Findings come in the order they are met, so an inner object's come before those of the
    // object around it. They pile up in the members, so an instance serves one run.
    QList<Finding> run() {
        for (size_t i = 0; i < m_tokens.size(); ++i)
            step(i);
        return m_findings;
    }

private:
    // Null past the end, so callers can look ahead without checking the size.
    [[nodiscard]] const Token *at(size_t i) const {
        return i < m_tokens.size() ? &m_tokens[i] : nullptr;
    }
    // An index of 0 less one wraps to the largest size_t, which at() also answers with null.
    [[nodiscard]] bool is(size_t i, const char16_t *text) const {
        const Token *t = at(i);
        return t && t->text == QStringView(text);
    }

    // The type of the object that the "{" at i opens, or empty for a block or object literal.
    [[nodiscard]] QString objectTypeAt(size_t i) const {
        // Inside a script block or an object literal no brace opens an object, whatever name
        // stands before it.
        if (!m_frames.empty() && !m_frames.back().object)
            return {};
        // For "T.Label {" the token before the brace is Label, so the qualifier falls away by
        // itself.
        if (i < 1 || m_tokens[i - 1].kind != Token::Ident)
            return {};
        size_t type = i - 1;
        // "NumberAnimation on rotation {"
        if (i >= 3 && m_tokens[i - 2].text == u"on" && m_tokens[i - 3].kind == Token::Ident)
            type = i - 3;
        const QString &name = m_tokens[type].text;
        // A lower-case name before the brace is a grouped property such as "font {", or a keyword
        // such as "else {".
        if (!name.at(0).isUpper())
            return {};
        return name;
    }

    void step(size_t i) {
        const Token &t = m_tokens[i];
        // A lower-case name after the dot is an attached property, as in ToolTip.text; an
        // upper-case one is not. There is no return here, so the same token can still start a
        // binding below.
        if (t.kind == Token::Ident && t.text == u"ToolTip" && is(i + 1, u".") &&
            !(i > 0 && is(i - 1, u".")) && at(i + 2) && at(i + 2)->kind == Token::Ident &&
            at(i + 2)->text.at(0).isLower()) {
            find(t.line, QStringLiteral("attached-tooltip"),
                 QStringLiteral("the attached ToolTip is the style's, which reads markup: "
                                "declare an AppToolTip child instead"));
        }
        if (t.kind == Token::Punct) {
            if (t.text == u"{") {
                Frame frame;
                frame.type = objectTypeAt(i);
                frame.object = !frame.type.isEmpty();
                // This is the line of the brace, not of the type name, and findings about the
                // whole object are reported on it.
                frame.line = t.line;
                // Must be worked out before the push, while an empty stack still means the top
                // level. m_sawRoot keeps any later top-level object from counting as the root.
                frame.root = frame.object && m_frames.empty() && !m_sawRoot;
                m_sawRoot = m_sawRoot || frame.root;
                m_frames.push_back(frame);
            } else if (t.text == u"}") {
                // A closing brace with no open frame is passed over.
                if (m_frames.empty())
                    return;
                const Frame frame = m_frames.back();
                m_frames.pop_back();
                if (frame.object)
                    judge(frame);
            } else if (!m_frames.empty() && (t.text == u"(" || t.text == u"[")) {
                ++m_frames.back().nesting;
            } else if (!m_frames.empty() && (t.text == u")" || t.text == u"]")) {
                // Held at zero, so a stray closing bracket cannot make the count negative and stop
                // bindings from being read.
                m_frames.back().nesting = qMax(0, m_frames.back().nesting - 1);
            }
            return;
        }
        // A statement starts a line or follows "{", ";" or "}", so both bindings of Text { text:
        // a; color: b } are read, while the colon of a conditional in mid-line is not.
        if (t.kind == Token::Ident && !m_frames.empty() && m_frames.back().object &&
            m_frames.back().nesting == 0 &&
            (t.lineStart || is(i - 1, u"{") || is(i - 1, u";") || is(i - 1, u"}")))
            readBinding(i);
    }

    // "name:" or "group.name:" at the start of a statement in an object's body.
    void readBinding(size_t i) {
        QString name = m_tokens[i].text;
        size_t j = i;
        // Takes a dot and a name at a time. The joined name is compared whole, so "label.text"
        // does not pass for "text".
        while (is(j + 1, u".") && at(j + 2) && at(j + 2)->kind == Token::Ident) {
            name += u'.' + m_tokens[j + 2].text;
            j += 2;
        }
        // Declarations drop out here: in "property string text: x" the word after "property" is no
        // colon.
        if (!is(j + 1, u":"))
            return;
        const size_t value = j + 2;
        // Three tokens are just enough for "Text", "." and "PlainText". A conditional value yields
        // something like "rich?Text", which does not end in .PlainText and is reported.
        QString head;
        for (size_t k = value; k < value + 3 && k < m_tokens.size(); ++k)
            head += m_tokens[k].text;
        m_frames.back().bindings.append({name, m_tokens[i].line, isLiteral(m_tokens, value), head});
    }

    void judge(const Frame &frame) {
        const QString &type = frame.type;
        // The format must be stated even when the text is a literal, so a later change to the text
        // cannot turn markup on.
        if (kTextTypes.contains(type)) {
            const Binding *format = frame.binding(QStringLiteral("textFormat"));
            if (!format) {
                const bool edit = type == u"TextEdit" || type == u"TextArea";
                find(frame.line, QStringLiteral("text-format"),
                     type + (edit ? QStringLiteral(" must state textFormat: TextEdit.PlainText, "
                                                   "so that no default decides what it shows")
                                  : QStringLiteral(" reads markup unless told: use AppLabel, or "
                                                   "state textFormat: Text.PlainText")));
            } else if (!format->head.endsWith(QStringLiteral(".PlainText"))) {
                find(format->line, QStringLiteral("not-plain"),
                     QStringLiteral("textFormat other than PlainText: rich text only where "
                                    "Quillmar writes the markup itself, every outside string "
                                    "escaped, in a component of its own"));
            }
        } else if (type == u"ToolTip") {
            // Only the outermost object of AppToolTip.qml may be the style's ToolTip, as ours is
            // built on it; one nested inside that file is still reported.
            if (!(frame.root && m_fileName == u"AppToolTip.qml"))
                find(frame.line, QStringLiteral("tooltip"),
                     QStringLiteral("the style's ToolTip reads markup: use AppToolTip"));
        } else if (type == u"IconLabel") {
            find(frame.line, QStringLiteral("icon-label"),
                 QStringLiteral("IconLabel reads markup and cannot be told: use AppLabel"));
        } else if (kLabelledControls.contains(type)) {
            // Passes when there is no text, when it is a literal, or when a contentItem is given.
            // The items inside that contentItem are objects with frames of their own, so they are
            // judged separately.
            const Binding *text = frame.binding(QStringLiteral("text"));
            if (text && !text->literal && !frame.binding(QStringLiteral("contentItem")))
                find(text->line, QStringLiteral("control-text"),
                     type + QStringLiteral("'s style shows its text through a label that reads "
                                           "markup: a computed text needs a contentItem of "
                                           "AppLabel"));
        } else if (type == u"ComboBox") {
            // Only the presence of a delegate is asked for here; the text items inside it are
            // judged when their own braces close. The header and label rules below work the same
            // way.
            if (!frame.binding(QStringLiteral("delegate")))
                find(frame.line, QStringLiteral("combobox-delegate"),
                     QStringLiteral("the style's ComboBox rows read markup in the model's "
                                    "texts: give it a delegate showing them with AppLabel"));
        } else if (type == u"Dialog") {
            if (!frame.binding(QStringLiteral("header")))
                find(frame.line, QStringLiteral("dialog-header"),
                     QStringLiteral("the style's Dialog shows its title through a label that "
                                    "reads markup: give it a header of its own"));
        } else if (type == u"GroupBox") {
            if (!frame.binding(QStringLiteral("label")))
                find(frame.line, QStringLiteral("groupbox-label"),
                     QStringLiteral("the style's GroupBox shows its title through a label "
                                    "that reads markup: give it a label of AppLabel"));
        }
    }

    void find(int line, const QString &rule, const QString &why) {
        m_findings.append({line, rule, why});
    }

    QString m_fileName;
    std::vector<Token> m_tokens;
    // Innermost brace last.
    std::vector<Frame> m_frames;
    bool m_sawRoot = false;
    QList<Finding> m_findings;
};

// Sorted because the iterator promises no order, and reports should come out the same on each run.
QStringList qmlFiles(const QString &dir) {
    QStringList files;
    QDirIterator it(dir, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// On failure the reason is already printed and *text is left as it was.
bool read(const QString &path, QString *text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", qPrintable(path));
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// The name goes in without its folder, since the ToolTip exception compares the bare file name.
QList<Finding> check(const QString &path, const QString &text) {
    return FileCheck(QFileInfo(path).fileName(), text).run();
}

// Findings do not stop the walk, so one run lists them all; a file that cannot be read ends it at
// once.
int checkTree(const QStringList &dirs) {
    int files = 0;
    int findings = 0;
    for (const QString &dir : dirs) {
        for (const QString &path : qmlFiles(dir)) {
            QString text;
            if (!read(path, &text))
                return 1;
            ++files;
            for (const Finding &f : check(path, text)) {
                std::printf("%s:%d: %s: %s\n", qPrintable(path), f.line, qPrintable(f.rule),
                            qPrintable(f.why));
                ++findings;
            }
        }
    }
    // Pointed at the wrong place, the check would pass on nothing.
    if (files == 0) {
        std::fprintf(stderr, "no QML files under %s\n", qPrintable(dirs.join(u' ')));
        return 1;
    }
    std::printf("%d QML files, %d findings\n", files, findings);
    return findings == 0 ? 0 : 1;
}

// Both sides are sets of "line rule" strings, such as "12 tooltip", so two findings of one rule on
// the same line count as one.
int checkExpectations(const QString &dir) {
    static const QRegularExpression expectation(QStringLiteral("//\\s*expect:\\s*([a-z-]+)"));
    int mismatches = 0;
    // Gathered over all the files, since one case file need not show every rule.
    QSet<QString> hit;
    const QStringList files = qmlFiles(dir);
    for (const QString &path : files) {
        QString text;
        if (!read(path, &text))
            return 1;
        QSet<QString> expected;
        const QStringList lines = text.split(u'\n');
        // Lines are numbered from 1, as the tokenizer counts them. One line may hold several
        // expectations.
        for (int l = 0; l < lines.size(); ++l) {
            auto m = expectation.globalMatch(lines[l]);
            while (m.hasNext())
                expected.insert(QString::number(l + 1) + u' ' + m.next().captured(1));
        }
        QSet<QString> found;
        for (const Finding &f : check(path, text)) {
            found.insert(QString::number(f.line) + u' ' + f.rule);
            hit.insert(f.rule);
        }
        // Each direction of the difference is a failure of its own: a finding that was missed,
        // then one that should not be there.
        for (const QString &e : expected - found) {
            std::printf("%s: expected but not found: line %s\n", qPrintable(path), qPrintable(e));
            ++mismatches;
        }
        for (const QString &f : found - expected) {
            std::printf("%s: found but not expected: line %s\n", qPrintable(path), qPrintable(f));
            ++mismatches;
        }
    }
    // Without this, a rule with no case would pass, as nothing was expected and nothing was found.
    for (const QString &rule : kRules) {
        if (!hit.contains(rule)) {
            std::printf("no case shows rule %s failing\n", qPrintable(rule));
            ++mismatches;
        }
    }
    // The cast fits the size to %lld, since the width of qsizetype depends on the platform.
    std::printf("%lld case files, %d mismatches\n", qlonglong(files.size()), mismatches);
    return mismatches == 0 && !files.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == u"--expect")
        return checkExpectations(args[1]);
    // An --expect with the wrong number of directories also ends up here, because of its leading
    // dash. Status 2 tells misuse from the 1 of a failed check.
    if (args.isEmpty() || args[0].startsWith(u'-')) {
        std::fprintf(stderr, "usage: %s DIR... | --expect DIR\n", argv[0]);
        return 2;
    }
    return checkTree(args);
}
