import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// The tray panel's guide: a small picture of the panel, then setting up, using it and what
// to do when something does not work. Step 2 names the shortcut as it is now set.
GuidePage {
    id: root
    topic: "menuBar"
    property string shortcutText
    property OnboardingEnvironment guideEnvironment: null
    hero: MenuBarGuideHero {}

    GuideSection {
        Layout.fillWidth: true
        title: "guide.heading.setup"
        symbol: "menubar.rectangle"
        GuideStepRow { number: 1; title: L10n.text("guide.menuBar.step1.title"); detail: "guide.menuBar.step1.detail" }
        GuideStepRow {
            objectName: "guide.step2"
            number: 2
            title: L10n.format("guide.menuBar.step2.title %@", [root.shortcutText])
            detail: "guide.menuBar.step2.detail"
        }
        GuideStepRow {
            number: 3
            title: L10n.text("guide.menuBar.step3.title")
            detail: "guide.menuBar.step3.detail"
            AutoPasteStatusRow {
                visible: root.guideEnvironment !== null
                Layout.fillWidth: true
                environment: root.guideEnvironment
            }
        }
    }

    GuideSection {
        Layout.fillWidth: true
        title: "guide.heading.use"
        symbol: "hand.tap"
        GuideTipRow { icon: "doc.on.doc"; title: "guide.menuBar.use.click.title"; detail: "guide.menuBar.use.click.detail" }
        GuideTipRow { icon: "command"; title: "guide.menuBar.use.shortcuts.title"; detail: "guide.menuBar.use.shortcuts.detail" }
        GuideTipRow { icon: "folder"; title: "guide.menuBar.use.folder.title"; detail: "guide.menuBar.use.folder.detail" }
        GuideTipRow { icon: "pawMark"; title: "guide.menuBar.use.capture.title"; detail: "guide.menuBar.use.capture.detail" }
    }

    GuideSection {
        Layout.fillWidth: true
        title: "guide.heading.trouble"
        symbol: "questionmark.circle"
        GuideTipRow { icon: "keyboard"; tint: "#FF9500"; title: "guide.menuBar.trouble.hotKey.title"; detail: "guide.menuBar.trouble.hotKey.detail" }
        GuideTipRow { icon: "arrow.down.doc"; tint: "#FF9500"; title: "guide.menuBar.trouble.autoPaste.title"; detail: "guide.menuBar.trouble.autoPaste.detail" }
        GuideTipRow { icon: "eye.slash"; tint: "#FF9500"; title: "guide.menuBar.trouble.icon.title"; detail: "guide.menuBar.trouble.icon.detail" }
    }
}
