/*
 * Turns a key symbol into the text that stands for it: the character xkbcommon gives for it,
 * otherwise the accent from a fixed table of dead keys, otherwise an empty string.
 */
#include "KeyboardPlatform.h"

#include <xkbcommon/xkbcommon.h>

namespace pinora {
namespace {

// Dead keys type nothing by themselves; a shortcut on one is named by its accent.
struct DeadKey {
    xkb_keysym_t keysym;
    char32_t accent;
};

constexpr DeadKey deadKeys[] = {
    {XKB_KEY_dead_grave, U'`'},          {XKB_KEY_dead_acute, U'\u00b4'},
    {XKB_KEY_dead_circumflex, U'^'},     {XKB_KEY_dead_tilde, U'~'},
    {XKB_KEY_dead_macron, U'\u00af'},    {XKB_KEY_dead_breve, U'\u02d8'},
    {XKB_KEY_dead_abovedot, U'\u02d9'},  {XKB_KEY_dead_diaeresis, U'\u00a8'},
    {XKB_KEY_dead_abovering, U'\u02da'}, {XKB_KEY_dead_doubleacute, U'\u02dd'},
    {XKB_KEY_dead_caron, U'\u02c7'},     {XKB_KEY_dead_cedilla, U'\u00b8'},
    {XKB_KEY_dead_ogonek, U'\u02db'},
};

} // namespace

QString keysymText(quint32 keysym)
{
    char32_t codePoint = xkb_keysym_to_utf32(keysym);
    // The table is searched only when xkbcommon has no character: XKB_KEY_dead_acute comes back as
    // 0 and ends as U+00B4, while XKB_KEY_a never reaches the loop.
    if (codePoint == 0) {
        for (const DeadKey& dead : deadKeys) {
            if (dead.keysym == keysym)
                codePoint = dead.accent;
        }
    }
    if (codePoint == 0)
        return {};
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace pinora
