/*
 * Keeps the pull's progress in whichever suite the caller passes, the shorter overloads handing
 * the standard one to the same code.
 */
#include "SyncProgress.h"

#include "DefaultsSuite.h"
#include "DefaultsSuites.h"

namespace pinora::SyncProgress {

std::optional<QDateTime> lastSuccessfulSyncDate(const DefaultsSuite& standard)
{
    return standard.date(lastSuccessfulAtKey);
}

void setLastSuccessfulSyncDate(DefaultsSuite& standard, const std::optional<QDateTime>& date)
{
    // With no date stored, the next pull starts from cursor 0 even if a cursor remains.
    if (date)
        standard.setDate(lastSuccessfulAtKey, *date);
    else
        standard.remove(lastSuccessfulAtKey);
}

void clear(DefaultsSuite& standard)
{
    standard.remove(cursorKey);
    // Its absence also lets the next pull discard untouched starter content once cards are listed.
    standard.remove(lastSuccessfulAtKey);
}

std::optional<QDateTime> lastSuccessfulSyncDate()
{
    return lastSuccessfulSyncDate(DefaultsSuites::standard());
}

void setLastSuccessfulSyncDate(const std::optional<QDateTime>& date)
{
    setLastSuccessfulSyncDate(DefaultsSuites::standard(), date);
}

void clear()
{
    clear(DefaultsSuites::standard());
}

} // namespace pinora::SyncProgress
