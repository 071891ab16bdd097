/*
 * Joins HTML fragments into one document while keeping their style sheets apart: classes named in
 * a fragment's styles get a prefix with that fragment's number. For each fragment merge() lifts
 * out the style elements, has CssScanner rewrite their selectors and report the names it changed,
 * cuts out the body and renames those names in its class attributes. The attributes must wait
 * until all of the fragment's style blocks are scanned, since a class may be named in any of them.
 * The styles land in the head in fragment order.
 */
#include "HTMLMerge.h"

#include "TextHelpers.h"

#include <QRegularExpression>

#include <string>
#include <string_view>

namespace pinora::MergedHTML {
namespace {

// Each pattern is compiled once; one that failed to compile only skips its step.
QRegularExpression compile(const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression& styleTagPattern()
{
    // The lookahead demands a space, slash or ">" after the name, so a longer tag name such as
    // "<styles>" does not match.
    static const QRegularExpression pattern = compile(R"re(<style(?=[\s/>])[^<>]*>)re");
    return pattern;
}

const QRegularExpression& bodyTagPattern()
{
    static const QRegularExpression pattern = compile(R"re(<body(?=[\s/>])[^<>]*>)re");
    return pattern;
}

// Group 1 runs from the tag's "<" to the "=" after class; the value is group 2 (double
// quoted), 3 (single quoted) or 4 (unquoted), without its quotes.
const QRegularExpression& classAttributePattern()
{
    // Quoted values are stepped over whole, so the text class= inside title="a class=b" is not
    // taken for an attribute.
    static const QRegularExpression pattern =
        compile(R"re((<[a-z](?:[^>"']|"[^"]*"|'[^']*')*?\sclass\s*=\s*))re"
                R"re((?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re");
    return pattern;
}

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isNameStart(char32_t c)
{
    return isAsciiLetter(c) || c == U'_' || c == U'-' || c > 127;
}

bool isNameScalar(char32_t c)
{
    return isNameStart(c) || (c >= U'0' && c <= U'9');
}

// One pass over the scalars of a style sheet, copying everything and inserting the
// prefix in front of class selectors.
class CssScanner {
public:
    // Works in UTF-32 so that one index step is one character, even outside the basic plane.
    CssScanner(const QString& css, const QString& prefix)
        : m_in(css.toStdU32String()), m_prefix(prefix.toStdU32String())
    {
    }

    // Top level of the sheet: each branch moves m_at forward, which ends the loop. Meant for one
    // call per scanner, as position and output are not reset.
    PrefixedCSS run()
    {
        while (m_at < m_in.size()) {
            const char32_t c = m_in[m_at];
            if (copyStringOrComment())
                continue;
            if (startsWith(U"<!--") || startsWith(U"-->")) {
                copy(startsWith(U"<!--") ? 4 : 3);
            } else if (c == U'@') {
                atRule();
            } else if (c == U'}' || isWhitespaceOrNewline(c)) {
                copy(1);
            } else {
                selector();
            }
        }
        return {QString::fromStdU32String(m_out), m_prefixed};
    }

private:
    bool startsWith(std::u32string_view token) const
    {
        return std::u32string_view(m_in).substr(m_at).starts_with(token);
    }

    void copy(size_t count)
    {
        // Clamped to what is left, so callers may ask past the end, as copyString() does after a
        // final backslash.
        count = std::min(count, m_in.size() - m_at);
        m_out.append(m_in, m_at, count);
        m_at += count;
    }

    bool copyStringOrComment()
    {
        const char32_t c = m_in[m_at];
        if (c == U'"' || c == U'\'') {
            copyString(c);
            return true;
        }
        if (startsWith(U"/*")) {
            const size_t end = m_in.find(U"*/", m_at + 2);
            copy(end == std::u32string::npos ? m_in.size() - m_at : end + 2 - m_at);
            return true;
        }
        return false;
    }

    void copyString(char32_t quote)
    {
        copy(1);
        while (m_at < m_in.size()) {
            const char32_t c = m_in[m_at];
            copy(1);
            // The character after a backslash is copied with it, so an escaped quote does not end
            // the string. An unescaped newline does, which keeps an unclosed quote from swallowing
            // the rest.
            if (c == U'\\')
                copy(1);
            else if (c == quote || c == U'\n')
                return;
        }
    }

    // From "{" to its matching "}", unchanged.
    void copyBlock()
    {
        int depth = 0;
        while (m_at < m_in.size()) {
            // Strings and comments go first, so a brace inside them does not change the depth.
            if (copyStringOrComment())
                continue;
            const char32_t c = m_in[m_at];
            copy(1);
            if (c == U'{')
                ++depth;
            else if (c == U'}' && --depth == 0)
                return;
        }
    }

    // Moves past the name without copying it; the caller must append it to m_out, which lets
    // selector() put the prefix in front.
    std::u32string name()
    {
        const size_t start = m_at;
        while (m_at < m_in.size() && isNameScalar(m_in[m_at]))
            ++m_at;
        return m_in.substr(start, m_at - start);
    }

    void atRule()
    {
        copy(1);
        const std::u32string ruleName = name();
        m_out += ruleName;
        // At-rule names ignore case, and the set holds lower-case names.
        const bool nests = nestingAtRules().contains(QString::fromStdU32String(ruleName).toLower());
        while (m_at < m_in.size()) {
            if (copyStringOrComment())
                continue;
            const char32_t c = m_in[m_at];
            if (c == U';') {
                copy(1);
                return;
            }
            // Left uncopied for run(), since it closes an enclosing block.
            if (c == U'}')
                return;
            if (c == U'{') {
                // For a nesting rule only the brace is copied, and run() then reads the inner
                // rules as selectors: with prefix "c1-", "@media print{.a{}}" becomes "@media
                // print{.c1-a{}}". Blocks of other at-rules are copied whole.
                if (nests)
                    copy(1);
                else
                    copyBlock();
                return;
            }
            copy(1);
        }
    }

    void selector()
    {
        while (m_at < m_in.size()) {
            if (copyStringOrComment())
                continue;
            const char32_t c = m_in[m_at];
            if (c == U'}')
                return;
            if (c == U'{') {
                copyBlock();
                return;
            }
            // A dot counts only before a character that can start a name, so ".5" is copied as it
            // is.
            if (c == U'.' && m_at + 1 < m_in.size() && isNameStart(m_in[m_at + 1])) {
                copy(1);
                const std::u32string className = name();
                // Names starting with "Apple-" stay as they are and go unreported, so the class
                // attributes keep them too.
                if (!std::u32string_view(className).starts_with(U"Apple-")) {
                    m_out += m_prefix;
                    m_prefixed.insert(QString::fromStdU32String(className));
                }
                m_out += className;
                continue;
            }
            copy(1);
        }
    }

    const std::u32string m_in;
    const std::u32string m_prefix;
    std::u32string m_out;
    size_t m_at = 0;
    // Names as they stood before the prefix, the form in which class attributes still hold them.
    QSet<QString> m_prefixed;
};

QString bodyOf(const QString& html)
{
    const QRegularExpression& pattern = bodyTagPattern();
    if (!pattern.isValid())
        return html;
    const QRegularExpressionMatch open = pattern.match(html);
    if (!open.hasMatch())
        return html;
    const qsizetype start = open.capturedEnd();
    // The last closing tag is used, so an earlier "</body" in the text does not cut the content
    // short. Without one after the opening tag, everything to the end is taken.
    const qsizetype close = html.lastIndexOf(QLatin1String("</body"), -1, Qt::CaseInsensitive);
    return html.mid(start, close >= start ? close - start : -1);
}

} // namespace

const QSet<QString>& nestingAtRules()
{
    static const QSet<QString> names{QStringLiteral("media"),    QStringLiteral("supports"),
                                     QStringLiteral("document"), QStringLiteral("-moz-document"),
                                     QStringLiteral("layer"),    QStringLiteral("container")};
    return names;
}

// Splits the text into style blocks and what surrounds them. For "a<style>x</style>b" the CSS
// starts at 8, the closing tag at 9 and position moves to 17, giving one block "x" and the
// remainder "ab".
ExtractedStyles extractStyleBlocks(const QString& html)
{
    const QRegularExpression& pattern = styleTagPattern();
    if (!pattern.isValid())
        return {{}, html};
    ExtractedStyles result;
    qsizetype position = 0;
    // One global match over the text: a fresh match() per block would check the whole
    // text's UTF-16 again each time, which is quadratic in the number of blocks. Opening
    // tags inside a block already taken (before `position`) are passed over; none can
    // straddle `position`, which always follows a ">".
    QRegularExpressionMatchIterator matches = pattern.globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch open = matches.next();
        if (open.capturedStart() < position)
            continue;
        const qsizetype cssStart = open.capturedEnd();
        const qsizetype close =
            html.indexOf(QLatin1String("</style"), cssStart, Qt::CaseInsensitive);
        // A block that is never closed stays in the remaining text, along with all that follows
        // it.
        if (close < 0)
            break;
        result.blocks.append({open.captured(), html.mid(cssStart, close - cssStart)});
        result.remaining += QStringView(html).mid(position, open.capturedStart() - position);
        // Skips the 7 characters of "</style" to find the end of the tag; if no ">" follows,
        // nothing remains.
        const qsizetype end = html.indexOf(QLatin1Char('>'), close + 7);
        position = end < 0 ? html.size() : end + 1;
    }
    result.remaining += QStringView(html).mid(position);
    return result;
}

PrefixedCSS prefixClasses(const QString& css, const QString& prefix)
{
    return CssScanner(css, prefix).run();
}

QString prefixClassAttributes(const QString& body, const QSet<QString>& prefixed,
                              const QString& prefix)
{
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = classAttributePattern().globalMatch(body);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        int group = 2;
        // Only the alternative that matched has a start position. An empty quoted value has one
        // too, but yields no names and is passed over below.
        while (group <= 4 && match.capturedStart(group) < 0)
            ++group;
        if (group > 4)
            continue;
        static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
        const QStringList names = match.captured(group).split(whitespace, Qt::SkipEmptyParts);
        // Attributes without a renamed class are left alone, spacing included.
        if (std::none_of(names.cbegin(), names.cend(),
                         [&](const QString& name) { return prefixed.contains(name); }))
            continue;
        QStringList renamed;
        // With prefix "c2-" and only "a" renamed, the value "a  b" becomes "c2-a b"; the quotes
        // lie outside the group and survive.
        for (const QString& name : names)
            renamed.append(prefixed.contains(name) ? prefix + name : name);
        out += QStringView(body).mid(copied, match.capturedStart(group) - copied);
        out += renamed.join(QLatin1Char(' '));
        copied = match.capturedEnd(group);
    }
    // A replacement always ends beyond 0, so 0 means that nothing was changed.
    if (copied == 0)
        return body;
    out += QStringView(body).mid(copied);
    return out;
}

QString merge(const QStringList& fragments)
{
    QString head;
    QStringList bodies;
    for (qsizetype n = 1; n <= fragments.size(); ++n) {
        const QString prefix = QStringLiteral("c%1-").arg(n);
        const ExtractedStyles extracted = extractStyleBlocks(fragments.at(n - 1));
        QSet<QString> prefixed;
        for (const StyleBlock& block : extracted.blocks) {
            const PrefixedCSS css = prefixClasses(block.css, prefix);
            // Names from all blocks are pooled, as a class in the body may be styled by any of
            // them.
            prefixed.unite(css.prefixedNames);
            // The closing tag is written anew because StyleBlock holds only the opening tag and
            // the CSS.
            head += block.openingTag + css.css + QLatin1String("</style>\n");
        }
        // Works on the text without its styles. Other head content of a fragment is dropped when
        // it has a body tag, as are that tag's own attributes; a fragment without one goes in
        // whole.
        QString body = bodyOf(extracted.remaining);
        if (!prefixed.isEmpty() && classAttributePattern().isValid())
            body = prefixClassAttributes(body, prefixed, prefix);
        bodies.append(body);
    }
    return QLatin1String("<!DOCTYPE html>\n<html><head>\n") + head +
           QLatin1String("</head><body>\n") + bodies.join(QLatin1Char('\n')) +
           QLatin1String("\n</body></html>");
}

} // namespace pinora::MergedHTML
