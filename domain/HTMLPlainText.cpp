/*
 * Reduces HTML to readable text with a fixed series of passes over one string rather than with a
 * parser. plainText() cuts the input to its limit, drops style, script and head elements with
 * their contents, turns block ends into newlines, strips the other tags, decodes character
 * references, then tidies blank lines and outer whitespace. Each pass relies on what the earlier
 * ones removed, so their order matters. The patterns are thread-local, so calls on different
 * threads share no pattern object.
 */
#include "HTMLPlainText.h"

#include "Graphemes.h"
#include "TextHelpers.h"

#include <QRegularExpression>

#include <array>

namespace pinora::HTMLPlainText {

namespace {

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;

// Compiled once per thread: previews are made on worker threads, and a pattern object
// is only safe to use from one thread at a time.
QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression expression(pattern, options);
    expression.optimize();
    return expression;
}

const QRegularExpression& blockOpeningPattern()
{
    // The lookahead ends the name, so "<head>" matches but "<header>" does not. Group 1 is the
    // name that removeBlocks() pairs with a closing tag.
    thread_local const QRegularExpression pattern =
        compiled(QStringLiteral(R"(<(style|script|head)(?=[\s/>])[^<>]*>)"), unicode | caseless);
    return pattern;
}

const QRegularExpression& lineBreakPattern()
{
    // Apart from br, only closing tags count: "<p>a</p><p>b</p>" becomes "a\nb\n" once the other
    // tags are gone. The lookahead keeps "</pre>" from passing as "</p>".
    thread_local const QRegularExpression pattern =
        compiled(QStringLiteral(R"((?i)<(br|/p|/div|/li|/h[1-6]|/tr)(?=[\s/>])[^>]*>)"), unicode);
    return pattern;
}

const QRegularExpression& tagPattern()
{
    thread_local const QRegularExpression pattern = compiled(QStringLiteral("<[^>]+>"), unicode);
    return pattern;
}

const QRegularExpression& openTagAtEndPattern()
{
    // Matches a tag with no '>' before the end of the text, which a cut at the limit can leave, as
    // in "text<a hr".
    thread_local const QRegularExpression pattern = compiled(QStringLiteral("<[^>]*$"), unicode);
    return pattern;
}

const QRegularExpression& referencePattern()
{
    // Group 1 tells hexadecimal from decimal, group 2 holds the digits, group 3 a name. The digit
    // class takes a to f in decimal references too; numericReference() turns "&#1F;" down.
    thread_local const QRegularExpression pattern =
        compiled(QStringLiteral("&(?:#(x?)([0-9a-f]+)|([a-z]+));"), unicode | caseless);
    return pattern;
}

const QRegularExpression& blankLinesPattern()
{
    thread_local const QRegularExpression pattern = compiled(QStringLiteral("\n{3,}"), unicode);
    return pattern;
}

struct NamedReference {
    const char16_t* name;
    char16_t character;
};

// Each character must fit one UTF-16 unit. Names compare with case, although the pattern matches
// either case.
constexpr std::array<NamedReference, 22> namedReferences{{
    {u"nbsp", u' '},    {u"lt", u'<'},       {u"gt", u'>'},      {u"quot", u'"'},
    {u"apos", u'\''},   {u"mdash", 0x2014},  {u"ndash", 0x2013}, {u"hellip", 0x2026},
    {u"bull", 0x2022},  {u"middot", 0x00B7}, {u"amp", u'&'},     {u"lsquo", 0x2018},
    {u"rsquo", 0x2019}, {u"ldquo", 0x201C},  {u"rdquo", 0x201D}, {u"laquo", 0x00AB},
    {u"raquo", 0x00BB}, {u"times", 0x00D7},  {u"deg", 0x00B0},   {u"copy", 0x00A9},
    {u"reg", 0x00AE},   {u"trade", 0x2122},
}};

bool endsClosingTagName(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ' || c == u'/' ||
           c == u'>';
}

// Where the block of `name` whose opening tag ends at `from` ends, or nothing when the
// element is never closed.
std::optional<qsizetype> blockEnd(const QString& text, qsizetype from, const QString& name)
{
    if (from >= text.size()) {
        return std::nullopt;
    }
    const QString closing = QStringLiteral("</") + name;
    qsizetype search = from;
    while (true) {
        const qsizetype found = text.indexOf(closing, search, Qt::CaseInsensitive);
        if (found < 0) {
            return std::nullopt;
        }
        const qsizetype p = found + closing.size();
        // The text stops right after the name, as in "...</style", so the block runs to the end.
        if (p == text.size()) {
            return p;
        }
        if (endsClosingTagName(text[p])) {
            // Anything between the name and '>' belongs to the closing tag; without a '>' the
            // block takes the rest of the text.
            const qsizetype greater = text.indexOf(u'>', p);
            return greater < 0 ? text.size() : greater + 1;
        }
        // "</styles" and the like close a different element; keep looking.
        search = p;
    }
}

QString removeBlocks(const QString& text)
{
    const QRegularExpression& opening = blockOpeningPattern();
    if (!opening.isValid()) {
        return text;
    }
    QString output;
    qsizetype cursor = 0;
    // Each name is searched for a closing tag at most once without success.
    QStringList unclosed;
    QRegularExpressionMatchIterator matches = opening.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // This opening tag lies inside a block already cut, such as a "<style>" written within a
        // script.
        if (match.capturedStart() < cursor) {
            continue;
        }
        const QString name = match.captured(1).toLower();
        // A search that failed from an earlier place can't succeed from a later one. The tag
        // itself goes later with the other tags, but its contents stay as text.
        if (unclosed.contains(name)) {
            continue;
        }
        const std::optional<qsizetype> end = blockEnd(text, match.capturedEnd(), name);
        if (!end) {
            unclosed.append(name);
            continue;
        }
        // For "a<style>x</style>b" the match starts at 1 and the block ends at 17, so "a" is
        // copied here and "b" after the loop.
        output += QStringView(text).sliced(cursor, match.capturedStart() - cursor);
        cursor = *end;
    }
    // A removed block ends past 0, so 0 means nothing was cut.
    if (cursor == 0) {
        return text;
    }
    output += QStringView(text).sliced(cursor);
    return output;
}

std::optional<char32_t> numericReference(QStringView digits, bool hexadecimal)
{
    const int radix = hexadecimal ? 16 : 10;
    quint64 value = 0;
    for (QChar c : digits) {
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c.unicode() - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c.unicode() - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c.unicode() - u'A' + 10;
        }
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Checked after each digit, so a long run of digits can't overflow the 64-bit value.
        if (value > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
    }
    // Surrogates and numbers past U+10FFFF are not Unicode scalars; such a reference stays as
    // written.
    if ((value >= 0xD800 && value <= 0xDFFF) || value >= 0x110000) {
        return std::nullopt;
    }
    return char32_t(value);
}

std::optional<QString> decodedReference(const QRegularExpressionMatch& match)
{
    const QStringView name = match.capturedView(3);
    if (name.isEmpty()) {
        const std::optional<char32_t> scalar =
            numericReference(match.capturedView(2), !match.capturedView(1).isEmpty());
        if (!scalar) {
            return std::nullopt;
        }
        const char32_t c = *scalar;
        return QString::fromUcs4(&c, 1);
    }
    for (const NamedReference& entry : namedReferences) {
        if (name == QStringView(entry.name)) {
            return QString(QChar(entry.character));
        }
    }
    return std::nullopt;
}

QString decodeReferences(const QString& text)
{
    const QRegularExpression& reference = referencePattern();
    if (!text.contains(u'&') || !reference.isValid()) {
        return text;
    }
    QString output;
    output.reserve(text.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        output += QStringView(text).sliced(copied, match.capturedStart() - copied);
        const std::optional<QString> decoded = decodedReference(match);
        // Unknown references are copied unchanged. The output is not scanned again, so "&amp;lt;"
        // gives "&lt;" and not "<".
        output += decoded ? QStringView(*decoded) : match.capturedView();
        copied = match.capturedEnd();
    }
    output += QStringView(text).sliced(copied);
    return output;
}

} // namespace

QString plainText(QStringView html, std::optional<int> limit)
{
    // A negative limit counts as 0 and gives an empty text.
    QString text = limit ? leadingGraphemes(html, qMax(*limit, 0)).toString() : html.toString();
    text = removeBlocks(text);
    text.replace(lineBreakPattern(), QStringLiteral("\n"));
    text.replace(tagPattern(), QString());
    text.replace(openTagAtEndPattern(), QString());
    // Decoding waits until the tags are gone: "&lt;b&gt;" must end as the visible text "<b>", not
    // be stripped as a tag.
    text = decodeReferences(text);
    // Comes after decoding because "&#10;" can add newlines too.
    text.replace(blankLinesPattern(), QStringLiteral("\n\n"));
    trimWhitespaceInPlace(text);
    return text;
}

} // namespace pinora::HTMLPlainText
