import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// The guide's live auto-paste row: off, allowed, or what is missing with the way to it.
ColumnLayout {
    id: root
    objectName: "guide.autoPasteStatus"
    property OnboardingEnvironment environment: null
    spacing: 6

    AutoPasteStatus {
        id: status
        environment: root.environment
    }
    // The whole label, its symbol and its words, takes the tone.
    readonly property color toneColor: status.tone === "green" ? "#34C759"
                                     : status.tone === "orange" ? "#FF9500"
                                     : Theme.secondaryForeground

    RowLayout {
        spacing: 6
        SymbolIcon {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: status.symbol
            color: root.toneColor
        }
        Text {
            objectName: "guide.autoPasteStatus.label"
            text: L10n.text(status.label)
            textFormat: Text.PlainText
            font: status.tone === "green" ? AppFont.detail : AppFont.weighted(AppFont.detail, Font.Medium)
            color: root.toneColor
        }
    }
    Text {
        Layout.fillWidth: true
        visible: status.howTo !== ""
        text: status.howTo === "" ? "" : L10n.text(status.howTo)
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: AppFont.explanation
        color: Theme.secondaryForeground
    }
    RowLayout {
        visible: status.offersButtons
        spacing: 12
        Button {
            objectName: "autoPaste.permission.openSettings"
            visible: status.requestTitle !== ""
            text: status.requestTitle === "" ? "" : L10n.text(status.requestTitle)
            onClicked: status.request()
        }
        Button {
            objectName: "autoPaste.permission.recheck"
            flat: true
            text: L10n.text("settings.autoPaste.recheck")
            onClicked: status.recheck()
        }
    }
}
