#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace pinora::testing {

// The ledger counts seconds from 2001-01-01 00:00:00 UTC.
QDateTime ledgerTime(double seconds);

// Arguments of the child role "ledger-record", which records uses of cards into the
// ledger at `ledgerPath` from a process of its own: one "<uuid>=<seconds>" per use.
QStringList ledgerRecordArguments(const QString& ledgerPath,
                                  const QList<std::pair<QUuid, double>>& uses);

} // namespace pinora::testing
