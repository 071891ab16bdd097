#pragma once

#include "KeyboardPlatform.h"

#include <memory>

namespace pinora {

// The keyboard on X11: layouts through xkbcommon, the hot key as a passive key grab on the
// root window. Uses a connection of its own to $DISPLAY, read on the thread that owns this
// object, so it works whatever Qt platform the program runs on.
class X11Keyboard final : public KeyboardPlatform {
    Q_OBJECT
public:
    explicit X11Keyboard(QObject* parent = nullptr);
    ~X11Keyboard() override;

    // False without an X server to talk to; everything then answers "nothing".
    bool isConnected() const;

    QList<KeyTranslator> translators(bool asciiCapableFirst) override;
    std::optional<quint32> keyCodeForKeysym(quint32 keysym) override;
    bool registerHotKey(const HotKey& hotKey) override;
    void unregisterHotKey() override;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace pinora
