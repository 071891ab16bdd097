/*
 * Walks text by grapheme cluster using ICU's character break iterator. A walker takes the thread's
 * spare iterator or opens a new one, points it at its text, and gives it back when destroyed. If
 * ICU cannot supply an iterator, the walker steps by code point instead, so callers still move
 * forward and reach the end.
 */
#include "Graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

namespace pinora {

namespace {

// Opening an ICU break iterator loads its rules; one spare per thread is kept for the
// next walker, so previews in a batch do not pay for it each time.
struct SpareIterator {
    UBreakIterator* iterator = nullptr;
    ~SpareIterator()
    {
        if (iterator) {
            ubrk_close(iterator);
        }
    }
};
thread_local SpareIterator spare;

UBreakIterator* takeIterator()
{
    // Emptying the slot hands over ownership, so a second walker alive on the same thread opens
    // its own iterator instead of moving this one.
    if (UBreakIterator* iterator = spare.iterator) {
        spare.iterator = nullptr;
        return iterator;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return U_SUCCESS(status) ? iterator : nullptr;
}

void returnIterator(UBreakIterator* iterator)
{
    if (!iterator) {
        return;
    }
    // The slot holds one iterator; when two walkers overlap, the one returned second is closed.
    if (spare.iterator) {
        ubrk_close(iterator);
    } else {
        spare.iterator = iterator;
    }
}

} // namespace

struct Graphemes::Impl {
    UBreakIterator* iterator = nullptr;
};

Graphemes::Graphemes(QStringView text) : m_text(text), m_impl(std::make_unique<Impl>())
{
    m_impl->iterator = takeIterator();
    if (m_impl->iterator) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU refers to these code units without copying them, so the text must outlive the
        // walker. This call also replaces whatever text a reused iterator had before.
        ubrk_setText(m_impl->iterator, reinterpret_cast<const UChar*>(text.utf16()),
                     int32_t(text.size()), &status);
        if (U_FAILURE(status)) {
            // An iterator that refused the text is closed rather than returned, and the null
            // pointer selects the fallback in nextBoundary.
            ubrk_close(m_impl->iterator);
            m_impl->iterator = nullptr;
        }
    }
}

Graphemes::~Graphemes()
{
    returnIterator(m_impl->iterator);
}

qsizetype Graphemes::nextBoundary(qsizetype position)
{
    // At or past the end the answer stays the text's length, so loops must test for the end
    // themselves.
    if (position >= m_text.size()) {
        return m_text.size();
    }
    if (!m_impl->iterator) {
        // Without ICU's rules, at least never split a surrogate pair.
        const bool pair = m_text[position].isHighSurrogate() && position + 1 < m_text.size() &&
                          m_text[position + 1].isLowSurrogate();
        return position + (pair ? 2 : 1);
    }
    const int32_t next = ubrk_following(m_impl->iterator, int32_t(position));
    return next == UBRK_DONE ? m_text.size() : next;
}

// Only the first code point decides: "\r\n" counts as whitespace, and so does a space carrying a
// combining mark.
bool isWhitespaceCharacter(QStringView cluster)
{
    if (cluster.isEmpty()) {
        return false;
    }
    char32_t first = cluster[0].unicode();
    if (cluster.size() > 1 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate()) {
        first = QChar::surrogateToUcs4(cluster[0], cluster[1]);
    }
    return u_isUWhiteSpace(UChar32(first));
}

QStringView leadingGraphemes(QStringView text, qsizetype count)
{
    if (count <= 0) {
        return text.first(0);
    }
    // Every cluster takes at least one code unit.
    if (text.size() <= count) {
        return text;
    }
    Graphemes graphemes(text);
    qsizetype end = 0;
    // With a count of 1, "e" plus U+0301 plus "x" ends at 2, so the accent stays with its letter.
    for (qsizetype taken = 0; taken < count && end < text.size(); ++taken) {
        end = graphemes.nextBoundary(end);
    }
    return text.first(end);
}

} // namespace pinora
