/*
 * Folds text so that search can ignore case, accents and character width. ASCII text outside the
 * Turkic locales takes a short path through `asciiLower`. Everything else passes through three
 * steps in order: `widthFolded`, `caseFolded` and `withoutMarks`, with ICU supplying the
 * normalizers. `key` names the rules a text was folded by, since results made under different
 * rules do not compare.
 */
#include "SearchFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <vector>

namespace pinora::SearchFolding {

namespace {

bool usesTurkicCasing(const QLocale& locale)
{
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

const UChar* units(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Most card text is ASCII; it folds to lower case with nothing else to do.
bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString asciiLower(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (QChar c : text) {
        // 'A' is 65 and becomes 97, 'a'; digits and punctuation pass unchanged.
        const char16_t u = c.unicode();
        *to++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
    }
    return out;
}

// Full-width and half-width forms replaced by what they stand for.
QString widthFolded(QStringView text, const icu::Normalizer2& nfkd)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate without its partner is handled as a single unit and copied through as it is.
        const bool pair = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text[i + 1].unicode());
        const UChar32 scalar = pair ? UChar32(QChar::surrogateToUcs4(text[i], text[i + 1]))
                                    : UChar32(text[i].unicode());
        const int type = u_getIntPropertyValue(scalar, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString decomposition;
        // Limited to width variants: full-width "Ａ" becomes "A", but the ligature "ﬁ" stays,
        // although NFKD would also split it.
        if ((type == U_DT_WIDE || type == U_DT_NARROW) &&
            nfkd.getDecomposition(scalar, decomposition)) {
            out.append(QStringView(reinterpret_cast<const char16_t*>(decomposition.getBuffer()),
                                   decomposition.length()));
        } else {
            out.append(text.mid(i, pair ? 2 : 1));
        }
        i += pair ? 2 : 1;
    }
    return out;
}

QString caseFolded(const QString& text, bool turkic)
{
    // With the Turkic option "I" folds to dotless "ı" and "İ" to "i". By default "I" folds to "i",
    // and "İ" to "i" plus a combining dot that `withoutMarks` later drops.
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    // Full folding grows a text at most threefold.
    std::vector<UChar> buffer(std::size_t(text.size()) * 3 + 1);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(buffer.data(), int32_t(buffer.size()), units(text),
                                         int32_t(text.size()), options, &error);
    if (U_FAILURE(error))
        return text;
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

// Canonically decomposed, nonspacing marks dropped, composed again (so that Hangul
// syllables, which decompose into jamo, never match a part of another syllable).
QString withoutMarks(const QString& text, const icu::Normalizer2& nfd, const icu::Normalizer2& nfc)
{
    UErrorCode error = U_ZERO_ERROR;
    // Aliases the characters of `text` without copying, so `text` has to outlive `source`.
    const icu::UnicodeString source(false, units(text), int32_t(text.size()));
    const icu::UnicodeString decomposed = nfd.normalize(source, error);
    if (U_FAILURE(error))
        return text;
    icu::UnicodeString kept;
    kept.getBuffer(decomposed.length());
    // The pair of calls reserves room and sets the length back to zero, so appending starts from
    // an empty string.
    kept.releaseBuffer(0);
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // "é" is now "e" and an accent, and loses the accent; spacing marks are kept.
        if (u_charType(c) != U_NON_SPACING_MARK)
            kept.append(c);
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = nfc.normalize(kept, error);
    if (U_FAILURE(error))
        return text;
    return QString(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length());
}

} // namespace

QString fold(QStringView text, const QLocale& locale)
{
    const bool turkic = usesTurkicCasing(locale);
    // Turkic locales skip the short path even for ASCII, because "I" must become "ı" there.
    if (isAscii(text) && !turkic)
        return asciiLower(text);
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(error);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(error);
    // Without the normalizers only case is folded; accents and width forms stay.
    if (U_FAILURE(error))
        return text.toString().toCaseFolded();
    // Width goes first so the later steps see ordinary characters: the half-width voiced sound
    // mark turns into a combining mark, which `withoutMarks` can then drop.
    const QString narrow = widthFolded(text, *nfkd);
    const QString folded = caseFolded(narrow, turkic);
    return withoutMarks(folded, *nfd, *nfc);
}

QString key(const QLocale& locale)
{
    // Locales that fold alike share a key: English and German both end in "default", Turkish and
    // Azerbaijani in "turkic".
    return QStringLiteral("%1:%2").arg(version).arg(
        usesTurkicCasing(locale) ? QStringLiteral("turkic") : QStringLiteral("default"));
}

} // namespace pinora::SearchFolding
