#include "X11Desktop.h"

#include "AutoPaste.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "L10n.h"
#include "X11AutoPaste.h"
#include "X11Keyboard.h"
#include "X11Pasteboard.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace pinora {

X11Desktop::X11Desktop()
{
    DefaultsSuite& standard = DefaultsSuites::standard();
    m_keyboard = std::make_unique<X11Keyboard>();
    m_pasteboard = std::make_unique<X11Pasteboard>();
    m_platform = std::make_unique<X11AutoPaste>(AutoPaste::consentStore(standard));
    AutoPaste::Prompts prompts;
    X11AutoPaste* platform = m_platform.get();
    prompts.askForConsent = [platform] {
        // Asked whether the switch is on or not yet: from the guide and the settings it is
        // on already, from the panel it goes on with the answer.
        QMessageBox box(QMessageBox::Question,
                        l10n::text(QStringLiteral("autoPaste.consent.title")),
                        l10n::text(QStringLiteral("settings.autoPaste.howTo")));
        QPushButton* allow = box.addButton(l10n::text(QStringLiteral("settings.autoPaste.grant")),
                                           QMessageBox::AcceptRole);
        box.addButton(l10n::text(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
        // Over the window that asked: the tray panel stays above other windows and would
        // hide a box of its own.
        box.winId();
        if (QWindow* asking = QGuiApplication::focusWindow())
            box.windowHandle()->setTransientParent(asking);
        box.exec();
        if (box.clickedButton() == allow)
            platform->setConsent(true);
    };
    // The tray panel's way to the switch and its permission.
    prompts.openSettings = [this] {
        if (openSettings)
            openSettings();
    };
    m_autoPaste = std::make_unique<AutoPaste>(*m_platform, standard, prompts);
}

X11Desktop::~X11Desktop() = default;

AppServices::Desktop X11Desktop::parts() const
{
    return {m_keyboard.get(), m_pasteboard.get(), m_platform.get(), m_autoPaste.get()};
}

} // namespace pinora
