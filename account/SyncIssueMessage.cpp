/*
 * Turns a sync error code into a sentence by searching a fixed table and fetching the text for the
 * matching row's key. Both public functions share that lookup and the generic fallback, and differ
 * only in how they treat a code the table lacks.
 */
#include "SyncIssueMessage.h"

#include "L10n.h"

#include <array>
#include <initializer_list>

namespace pinora::SyncIssueMessage {

namespace {

struct Row {
    std::initializer_list<const char*> codes;
    const char* key;
};

// Connection problems, then the account, then local data and transfers.
const std::array<Row, 11> rows{{
    {{"offline"}, "sync.issue.offline"},
    {{"timeout"}, "sync.issue.timeout"},
    {{"tls"}, "sync.issue.secureConnection"},
    {{"rate_limited"}, "sync.issue.busy"},
    {{"unreachable", "network", "no_response"}, "sync.issue.connection"},
    {{"token", "auth_failed"}, "sync.issue.account"},
    {{"payload_too_large"}, "sync.issue.fileSize"},
    {{"local_store"}, "sync.issue.localData"},
    {{"missing_local_image"}, "sync.issue.missingImage"},
    {{"blob_upload_failed", "blob_download_failed", "bad_blob_url", "blob_ticket_missing"},
     "sync.issue.imageTransfer"},
    {{"decode", "validation_failed"}, "sync.issue.invalidData"},
}};

// Null stands for an unknown code and for no code at all, so a caller that treats the two
// differently has to test for the absent code itself.
const char* keyFor(const std::optional<QString>& code)
{
    if (!code)
        return nullptr;
    for (const Row& row : rows) {
        for (const char* known : row.codes) {
            if (*code == QLatin1String(known))
                return row.key;
        }
    }
    return nullptr;
}

QString generic()
{
    return l10n::text(QStringLiteral("sync.issue.generic"));
}

} // namespace

QString message(const std::optional<QString>& code)
{
    const char* key = keyFor(code);
    return key ? l10n::text(QString::fromLatin1(key)) : generic();
}

QString detailedMessage(const std::optional<QString>& code)
{
    if (!code || keyFor(code))
        return message(code);
    // Only a present but unknown code gets here, so the dereference is valid. A code "x9" gives
    // the generic sentence, a line break and the line naming "x9".
    return generic() + QLatin1Char('\n') + l10n::tr(QStringLiteral("sync.status.code %@"), *code);
}

} // namespace pinora::SyncIssueMessage
