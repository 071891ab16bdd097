#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Several HTML fragments joined into one document whose style sheets cannot collide:
// every fragment's style blocks move into the one head, each class its styles define is
// renamed "c<n>-<name>" (n counting fragments from 1), and the class attributes of its
// body follow. Of each fragment only its style blocks and its body are kept.
namespace pinora::MergedHTML {

struct StyleBlock {
    // The opening tag as written, attributes included.
    QString openingTag;
    QString css;

    friend bool operator==(const StyleBlock&, const StyleBlock&) = default;
};

struct ExtractedStyles {
    QList<StyleBlock> blocks;
    QString remaining;
};

struct PrefixedCSS {
    QString css;
    QSet<QString> prefixedNames;
};

// At-rules whose blocks hold further rules, which are prefixed in turn.
const QSet<QString>& nestingAtRules();

QString merge(const QStringList& fragments);

// The closed style elements of `html`, and the text without them. An unclosed one ends
// the search and stays in the text with everything after it.
ExtractedStyles extractStyleBlocks(const QString& html);

// Class selectors outside declaration blocks, strings and comments get the prefix, except
// the "Apple-" classes that pasted documents share with their source.
PrefixedCSS prefixClasses(const QString& css, const QString& prefix);

// The class attributes of the body that name a prefixed class, rewritten to match.
QString prefixClassAttributes(const QString& body, const QSet<QString>& prefixed,
                              const QString& prefix);

} // namespace pinora::MergedHTML
