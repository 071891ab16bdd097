/*
 * Counts pastes in the defaults suite until the third, when the tip falls due, and stops counting
 * once the tip is marked seen; without a suite, reads give false or 0 and writes do nothing.
 */
#include "PastePermissionTip.h"

#include "DefaultsSuite.h"
#include "DefaultsSuites.h"

namespace pinora {

PastePermissionTip::PastePermissionTip()
    : PastePermissionTip(DefaultsSuites::standard(), isAvailableOnThisPlatform)
{
}

PastePermissionTip::PastePermissionTip(DefaultsSuite& defaults, bool isAvailable)
    : m_defaults(&defaults), m_isAvailable(isAvailable)
{
}

bool PastePermissionTip::isSeen() const
{
    return m_defaults && m_defaults->boolValue(seenKey).value_or(false);
}

void PastePermissionTip::markSeen()
{
    if (m_defaults && !isSeen())
        m_defaults->setBool(seenKey, true);
}

qint64 PastePermissionTip::pasteCount() const
{
    return m_defaults ? m_defaults->integer(pasteCountKey).value_or(0) : 0;
}

void PastePermissionTip::countPaste()
{
    if (!m_defaults || !m_isAvailable || isSeen())
        return;
    const qint64 count = pasteCount();
    // A negative stored count starts over, so -5 becomes 1; at 3 nothing more is written.
    if (count < pastesBeforeTip)
        m_defaults->setInteger(pasteCountKey, std::max<qint64>(count, 0) + 1);
}

bool PastePermissionTip::isDue() const
{
    return m_isAvailable && !isSeen() && pasteCount() >= pastesBeforeTip;
}

} // namespace pinora
