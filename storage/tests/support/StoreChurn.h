#pragma once

#include "Result.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUuid>

// Writers adding cards to one store on disk, as the program, the widget and extensions do,
// and the check that nothing they were told was saved went missing. Shared by the storage
// tests (a few seconds) and the churn benchmark (a longer run), which both start writers as
// processes of their own and kill some of them at random moments.
namespace pinora::StoreChurn {

// Makes the store at `storePath` with the folder every writer adds to.
Status prepare(const QString& storePath);

// A writer's life: adds `count` cards (0: until killed) to the folder one after another
// through card creation, printing "ack <UPPER-UUID>" only after a save returned. At the
// first failure it prints "fail <domain> <code> <message>" and returns 3; 0 when done.
int write(const QString& storePath, int count);

// The ids a writer acknowledged in `output`, complete lines only; and whether it failed.
QSet<QUuid> acknowledged(const QByteArray& output);
QList<QByteArray> failures(const QByteArray& output);

struct Verdict {
    // Empty when the store is sound and holds every acknowledged card.
    QStringList problems;
    qsizetype cards = 0;
};

// Checks the store file (SQLite's integrity check), that every acknowledged card is there
// with the content its writer gave it, and that the folder's sort keys are all distinct.
Verdict verify(const QString& storePath, const QSet<QUuid>& acknowledged);

} // namespace pinora::StoreChurn
