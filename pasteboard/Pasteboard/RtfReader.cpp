/*
 * Reads RTF bytes in one pass and renders them as HTML. The parser walks the input with a stack of
 * group states: plain bytes gather in a buffer, are decoded with the current code page and join
 * runs of equal formatting, which make up paragraphs. Control words change the top state, end
 * paragraphs or fill the colour table. Buffered bytes must be flushed before the formatting, the
 * group or the code page changes, or they would take on the new one. Rendering starts after
 * parsing, so colour indexes are resolved against the finished table.
 */
#include "RtfReader.h"

#include "TextHelpers.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <vector>

namespace pinora::RtfReader {
namespace {

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0; // index into the colour table; 0 is the automatic colour

    // Decides whether new text joins the last run or starts another, so a field added here splits
    // runs too.
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

// What a group inherits and gives back: an opening brace pushes a copy of the enclosing state and
// the closing brace drops it, so formatting and the skip flags end with their group.
struct GroupState {
    CharFormat format;
    int unicodeSkip = 1;
    bool skipped = false;    // a destination whose text is not part of the document
    bool colorTable = false; // the colour table, read but not shown
};

struct Run {
    CharFormat format;
    QString text;
};
using Paragraph = QList<Run>;

// Destinations whose content is not document text.
const QSet<QByteArray>& ignoredDestinations()
{
    static const QSet<QByteArray> names{
        "fonttbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "pgdsctbl",
        "revtbl",
        "fldinst",
        "filetbl",
        "bkmkstart",
        "bkmkend",
        "nonshppict",
        "annotation",
        "atnid",
        "atnauthor",
        "private",
    };
    return names;
}

char16_t specialCharacter(const QByteArray& word)
{
    static const QHash<QByteArray, char16_t> characters{
        {"emdash", u'\u2014'},    {"endash", u'\u2013'},  {"bullet", u'\u2022'},
        {"lquote", u'\u2018'},    {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
        {"qmspace", u'\u2005'},   {"tab", u'\t'},
    };
    // Zero stands for an unknown word, which lets controlWord use the result as a condition and
    // ignore the rest.
    return characters.value(word, 0);
}

QString colorCss(const QColor& color)
{
    return color.name(QColor::HexRgb).toUpper();
}

// Real documents nest a few dozen groups at most. Deeper input is not read as RTF, so a
// run of braces cannot make the group stack grow with the input.
constexpr std::size_t maxGroupDepth = 256;

class Reader {
public:
    // Windows-1252 applies until \ansicpg names another code page; this call also makes sure
    // m_decoder is set before any byte is decoded.
    explicit Reader(QByteArrayView rtf) : m_in(rtf) { setCodePage(1252); }

    std::optional<QString> read()
    {
        qsizetype start = 0;
        while (start < m_in.size() && isspace(uchar(m_in[start])))
            ++start;
        if (!m_in.sliced(start).startsWith("{\\rtf"))
            return std::nullopt;
        m_pos = start;
        if (!parse())
            return std::nullopt;
        endParagraph();
        return render();
    }

private:
    // False when the groups nest too deep to be a document.
    bool parse()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            if (c == '{') {
                if (m_stack.size() >= maxGroupDepth)
                    return false;
                // Pending bytes belong to the enclosing group, so they are decoded before its
                // state is covered by the copy.
                flushBytes();
                m_stack.push_back(m_stack.empty() ? GroupState{} : m_stack.back());
                m_skipCount = 0;
            } else if (c == '}') {
                flushBytes();
                // The stack cannot be empty here: read() has checked that the input starts with a
                // brace, and parsing returns as soon as the last group closes.
                m_stack.pop_back();
                m_skipCount = 0;
                if (m_stack.empty())
                    return true; // the document's own group has closed; anything after is not RTF
            } else if (c == '\\') {
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                // Bare line breaks only wrap the source and are no text; an escaped one goes
                // through controlSymbol.
                continue;
            } else if (!m_stack.empty()) {
                if (m_stack.back().colorTable)
                    colorTableText(c);
                else if (!consumeSkipped())
                    textByte(c);
            }
        }
        // Input cut off before its last brace is still accepted, and endParagraph in read()
        // flushes what was pending.
        return true;
    }

    void controlSequence()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isalpha(uchar(c))) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        qsizetype end = m_pos;
        while (end < m_in.size() && isalpha(uchar(m_in[end])))
            ++end;
        const QByteArray word = m_in.sliced(m_pos, end - m_pos).toByteArray();
        std::optional<int> parameter;
        qsizetype digits = end;
        // A minus sign counts only when digits follow. In "\b-x" the word is "b" without a
        // parameter, and "-x" stays in the input as text.
        if (digits < m_in.size() && m_in[digits] == '-')
            ++digits;
        qsizetype digitsEnd = digits;
        while (digitsEnd < m_in.size() && isdigit(uchar(m_in[digitsEnd])) &&
               digitsEnd - digits < 10)
            ++digitsEnd;
        if (digitsEnd > digits) {
            bool ok = false;
            // Ten digits can exceed an int, so the number is read as long long and clamped:
            // 9999999999 becomes INT_MAX.
            const long long value = m_in.sliced(end, digitsEnd - end).toByteArray().toLongLong(&ok);
            if (ok)
                parameter = int(std::clamp<long long>(value, INT_MIN, INT_MAX));
            end = digitsEnd;
        }
        // One space after a control word ends the word and is not text; a second space would be.
        if (end < m_in.size() && m_in[end] == ' ')
            ++end;
        m_pos = end;
        controlWord(word, parameter);
    }

    void controlSymbol(char c)
    {
        if (m_stack.empty())
            return;
        GroupState& state = m_stack.back();
        switch (c) {
        // Marks the whole group as skipped; groups opened inside it copy the flag.
        case '*':
            state.skipped = true;
            return;
        case '\'': {
            const QByteArray hex =
                m_in.sliced(m_pos, std::min<qsizetype>(2, m_in.size() - m_pos)).toByteArray();
            m_pos += hex.size();
            bool ok = false;
            const int value = hex.toInt(&ok, 16);
            if (ok && hex.size() == 2 && !consumeSkipped() && !state.colorTable)
                textByte(char(value));
            return;
        }
        case '\r':
        case '\n':
            if (!consumeSkipped())
                controlWord("par", std::nullopt);
            return;
        case '~':
            appendText(QChar(0x00A0));
            return;
        case '_':
            appendText(QChar(0x2011));
            return;
        case '-':
            consumeSkipped();
            return;
        case '{':
        case '}':
        case '\\':
            if (!consumeSkipped())
                textByte(c);
            return;
        default:
            return;
        }
    }

    void controlWord(const QByteArray& word, std::optional<int> parameter)
    {
        if (m_stack.empty())
            return;
        // Bytes so far belong to the formatting before this word.
        flushBytes();
        GroupState& state = m_stack.back();
        // A bare toggle switches on, as does a parameter other than zero: \b and \b1 start bold,
        // \b0 ends it.
        const bool on = !parameter || *parameter != 0;

        if (word == "colortbl") {
            state.colorTable = true;
            m_colors.clear();
            m_pendingColor = QColor(0, 0, 0);
            m_colorTouched = false;
            return;
        }
        // Inside the colour table words are colour components, so none may reach the formatting
        // below.
        if (state.colorTable) {
            colorTableWord(word, parameter);
            return;
        }
        if (ignoredDestinations().contains(word)) {
            state.skipped = true;
            return;
        }
        if (word == "ansicpg" && parameter) {
            flushBytes();
            setCodePage(*parameter);
            return;
        }
        if (word == "uc" && parameter) {
            state.unicodeSkip = std::max(0, *parameter);
            return;
        }
        if (word == "u" && parameter) {
            flushBytes();
            const int unit = *parameter < 0 ? *parameter + 65536 : *parameter;
            appendText(QChar(char16_t(unit)));
            m_skipCount = state.unicodeSkip;
            return;
        }
        if (consumeSkipped())
            return;
        // Without this, a \par inside a skipped destination would end a paragraph of the document.
        if (state.skipped)
            return;

        if (word == "par" || word == "sect" || word == "page") {
            endParagraph();
        } else if (word == "line") {
            // Kept as a character of the run until renderRun turns it into a tag, after the text
            // has been escaped.
            appendText(QChar(QChar::LineSeparator));
        } else if (word == "plain") {
            state.format = CharFormat{};
        } else if (word == "b") {
            state.format.bold = on;
        } else if (word == "i") {
            state.format.italic = on;
        } else if (word == "ul") {
            state.format.underline = on;
        } else if (word == "ulnone") {
            state.format.underline = false;
        } else if (word == "strike") {
            state.format.strike = on;
        } else if (word == "cf") {
            state.format.color = parameter.value_or(0);
        } else if (const char16_t special = specialCharacter(word)) {
            appendText(QChar(special));
        }
    }

    void colorTableWord(const QByteArray& word, std::optional<int> parameter)
    {
        const int value = std::clamp(parameter.value_or(0), 0, 255);
        if (word == "red")
            m_pendingColor.setRed(value);
        else if (word == "green")
            m_pendingColor.setGreen(value);
        else if (word == "blue")
            m_pendingColor.setBlue(value);
        else
            return;
        m_colorTouched = true;
    }

    // A semicolon closes an entry, and its position is the index that \cf uses. From
    // ";\red255\green0\blue0;" entry 0 is the automatic colour and entry 1 is #FF0000.
    void colorTableText(char c)
    {
        if (c != ';')
            return;
        // An entry without components is the automatic colour (usually the first).
        m_colors.append(m_colorTouched ? m_pendingColor : QColor());
        m_pendingColor = QColor(0, 0, 0);
        m_colorTouched = false;
    }

    // After \uN the next characters are its stand-in for readers without Unicode.
    bool consumeSkipped()
    {
        if (m_skipCount <= 0)
            return false;
        --m_skipCount;
        return true;
    }

    // Bytes are gathered instead of being decoded one by one, so a character made of several bytes
    // reaches the decoder whole.
    void textByte(char c)
    {
        if (m_stack.empty() || m_stack.back().skipped)
            return;
        m_bytes.append(c);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QString text = m_decoder->decode(m_bytes);
        m_bytes.clear();
        appendDecoded(text);
    }

    void appendText(QChar c)
    {
        flushBytes();
        appendDecoded(QString(c));
    }

    void appendDecoded(const QString& text)
    {
        if (m_stack.empty() || m_stack.back().skipped || text.isEmpty())
            return;
        const CharFormat& format = m_stack.back().format;
        // Text continues the last run while the format is the same, so formatting that is changed
        // and changed back without text between leaves no trace.
        if (m_paragraph.isEmpty() || !(m_paragraph.last().format == format))
            m_paragraph.append(Run{format, {}});
        m_paragraph.last().text += text;
    }

    void endParagraph()
    {
        flushBytes();
        // An empty paragraph is stored too; it stands for a blank line.
        m_paragraphs.append(m_paragraph);
        m_paragraph.clear();
    }

    // Builds the codec name from the number, such as "windows-1251" for 1251. A name the decoder
    // does not know falls back to Windows-1252 and then to Latin-1, which Qt has built in.
    void setCodePage(int codePage)
    {
        auto decoder = std::make_unique<QStringDecoder>(
            QStringLiteral("windows-%1").arg(codePage).toLatin1().constData());
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>("windows-1252");
        if (!decoder->isValid())
            decoder = std::make_unique<QStringDecoder>(QStringDecoder::Latin1);
        m_decoder = std::move(decoder);
    }

    QString renderRun(const Run& run) const
    {
        // Escaping comes first, or the tags added below would be escaped with the text. Tags are
        // wrapped from the inside out: bold italic "a" gives <b><i>a</i></b>.
        QString html = htmlEscaped(run.text);
        html.replace(QChar(QChar::LineSeparator), QLatin1String("<br>"));
        const CharFormat& f = run.format;
        if (f.strike)
            html = QLatin1String("<s>") + html + QLatin1String("</s>");
        if (f.underline)
            html = QLatin1String("<u>") + html + QLatin1String("</u>");
        if (f.italic)
            html = QLatin1String("<i>") + html + QLatin1String("</i>");
        if (f.bold)
            html = QLatin1String("<b>") + html + QLatin1String("</b>");
        // value() returns an invalid colour for an index outside the table, so such text gets no
        // span, just like automatic text.
        const QColor color = m_colors.value(f.color);
        // Both arguments go into one arg() call, so a "%1" within the document's text is not taken
        // for a placeholder.
        if (color.isValid())
            html = QStringLiteral("<span style=\"color: %1\">%2</span>").arg(colorCss(color), html);
        return html;
    }

    std::optional<QString> render() const
    {
        QList<Paragraph> paragraphs = m_paragraphs;
        // read() always ends one more paragraph, so text closing with \par leaves an empty one
        // behind it; trailing empties are dropped, those in between stay.
        while (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
            paragraphs.removeLast();
        bool anyText = false;
        QString html;
        for (const Paragraph& paragraph : paragraphs) {
            html += QLatin1String("<p>");
            for (const Run& run : paragraph) {
                anyText = anyText || containsNonWhitespace(run.text);
                html += renderRun(run);
            }
            if (paragraph.isEmpty())
                html += QLatin1String("<br>");
            html += QLatin1String("</p>\n");
        }
        if (!anyText)
            return std::nullopt;
        return html;
    }

    // A view, not a copy: the bytes must outlive the reader.
    QByteArrayView m_in;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_stack;
    int m_skipCount = 0;
    QByteArray m_bytes;
    std::unique_ptr<QStringDecoder> m_decoder;
    Paragraph m_paragraph;
    QList<Paragraph> m_paragraphs;
    QList<QColor> m_colors;
    QColor m_pendingColor{0, 0, 0};
    bool m_colorTouched = false;
};

} // namespace

std::optional<QString> toHtml(QByteArrayView rtf)
{
    return Reader(rtf).read();
}

std::optional<QByteArrayView> documentInPackage(QByteArrayView package)
{
    const qsizetype start = package.indexOf(QByteArrayView("{\\rtf"));
    if (start < 0)
        return std::nullopt;
    // The view runs to the end of the package, not of the document; parsing stops at the
    // document's closing brace, so what follows does no harm. It points into the caller's bytes
    // and must not outlive them.
    return package.sliced(start);
}

} // namespace pinora::RtfReader
