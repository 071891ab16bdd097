/*
 * Passes text lookups and formatting from the views straight to the l10n functions.
 */
#include "Strings.h"

#include "L10n.h"

namespace pinora {

QString Strings::text(const QString& key) const
{
    return l10n::text(key);
}

QString Strings::format(const QString& key, const QVariantList& args) const
{
    return l10n::format(key, args);
}

} // namespace pinora
