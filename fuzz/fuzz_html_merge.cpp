// Several copied HTML fragments merged into one document; NUL bytes separate them.
#include "FuzzSupport.h"
#include "HTMLMerge.h"

#include <QSet>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = pinora::fuzz::text(data, size);
    const QStringList fragments = input.split(QChar(0));
    pinora::MergedHTML::merge(fragments.mid(0, 16));

    // As the merge does: every block's class names first, then the body once.
    const auto extracted = pinora::MergedHTML::extractStyleBlocks(input);
    QSet<QString> prefixedNames;
    for (const auto& block : extracted.blocks) {
        const auto prefixed = pinora::MergedHTML::prefixClasses(block.css, QStringLiteral("c1-"));
        prefixedNames.unite(prefixed.prefixedNames);
    }
    pinora::MergedHTML::prefixClassAttributes(extracted.remaining, prefixedNames,
                                              QStringLiteral("c1-"));
    return 0;
}
