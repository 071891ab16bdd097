#pragma once

#include <QStringView>

#include <memory>

namespace pinora {

// Walks the grapheme clusters ("characters" to the user) of a text one by one, without
// copying it. The text must outlive the walker.
class Graphemes {
public:
    explicit Graphemes(QStringView text);
    ~Graphemes();
    Graphemes(const Graphemes&) = delete;
    Graphemes& operator=(const Graphemes&) = delete;

    // The end of the cluster that starts at `position` (a cluster boundary).
    qsizetype nextBoundary(qsizetype position);

    QStringView text() const { return m_text; }

private:
    struct Impl;
    QStringView m_text;
    std::unique_ptr<Impl> m_impl;
};

// Whether the cluster's first scalar has the Unicode White_Space property, the way a
// character counts as whitespace when previews skip over it.
bool isWhitespaceCharacter(QStringView cluster);

// The start of `text` made of at most `count` clusters.
QStringView leadingGraphemes(QStringView text, qsizetype count);

} // namespace pinora
