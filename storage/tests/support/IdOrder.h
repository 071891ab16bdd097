#pragma once

#include <QString>
#include <QStringList>

namespace pinora::testing {

// Card ids given out of their text order, so that a tie broken by id shows whether the
// id's text is what decides: in that order they are [3], [1], [2], [0].
inline QStringList idsOutOfTextOrder()
{
    return {QStringLiteral("f0000000-0000-0000-0000-000000000000"),
            QStringLiteral("0a000000-0000-0000-0000-000000000000"),
            QStringLiteral("a0000000-0000-0000-0000-000000000000"),
            QStringLiteral("09000000-0000-0000-0000-000000000000")};
}

// The same ids in their text order.
inline QStringList idsInTextOrder()
{
    const QStringList given = idsOutOfTextOrder();
    return {given[3], given[1], given[2], given[0]};
}

} // namespace pinora::testing
