/*
 * Hands card uses to a child process as text and records them there. The parent writes each use as
 * "id=seconds", and the child splits it again and turns the seconds into a time.
 */
#include "support/LedgerRecorder.h"

#include "TestSupport.h"
#include "UsageLedger.h"
#include "UuidText.h"

namespace pinora::testing {

QDateTime ledgerTime(double seconds)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(seconds * 1000));
}

QStringList ledgerRecordArguments(const QString& ledgerPath,
                                  const QList<std::pair<QUuid, double>>& uses)
{
    QStringList args{ledgerPath};
    // Seventeen significant digits bring a double back exactly.
    for (const auto& [id, seconds] : uses)
        args.append(uuidText(id) + QLatin1Char('=') + QString::number(seconds, 'g', 17));
    return args;
}

namespace {
int recordUses(const QStringList& args)
{
    const UsageLedgerStore ledger(args.value(0), std::chrono::seconds(10));
    for (const QString& use : args.mid(1)) {
        const QStringList parts = use.split(QLatin1Char('='));
        const std::optional<QUuid> id = parseUuid(parts.value(0));
        // The first bad id or failed record ends the child with 1; later uses are not tried.
        if (!id || !ledger.record(*id, ledgerTime(parts.value(1).toDouble())))
            return 1;
    }
    return 0;
}
} // namespace
PINORA_CHILD_ROLE("ledger-record", recordUses);

} // namespace pinora::testing
