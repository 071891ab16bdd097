/*
 * Passes calls from QML on to the l10n functions and keeps no state.
 */
#include "L10nStrings.h"

#include "L10n.h"

namespace pinora {

QString L10nStrings::text(const QString& key)
{
    return l10n::text(key);
}

QString L10nStrings::format(const QString& key, const QVariantList& args)
{
    return l10n::format(key, args);
}

} // namespace pinora
