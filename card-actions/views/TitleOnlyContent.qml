import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.CardActions

// The content section of a card whose content cannot be edited: the image preview, the
// download row, or the card's text read-only (the start of it when it is too long to edit);
// then a note saying why.
Column {
    id: root

    required property CardEditorSheet sheet

    spacing: 10

    // The preview, centred; the photo symbol until it is loaded (or when it cannot be).
    Item {
        objectName: "editor.image"
        visible: root.sheet.contentArea === CardEditorSheet.ImagePreview
        width: parent.width
        height: root.sheet.hasImage ? preview.implicitHeight : 100

        PreviewImage {
            id: preview
            visible: root.sheet.hasImage
            width: parent.width
            height: implicitHeight
            maximumHeight: 220
            cornerRadius: 10
            image: root.sheet.image
            Accessible.role: Accessible.Graphic
            Accessible.name: L10n.text("common.image")
        }
        SymbolIcon {
            visible: !root.sheet.hasImage
            anchors.centerIn: parent
            width: 44
            height: 44
            name: "photo"
            color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.3)
        }
    }

    Row {
        objectName: "editor.contentDownloading"
        visible: root.sheet.contentArea === CardEditorSheet.DownloadRow
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: L10n.text("clip.contentDownloading")

        BusySpinner {
            busy: root.sheet.downloadingContent
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("clip.contentDownloading")
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.secondaryForeground
        }
    }

    Text {
        objectName: "editor.lockedContent"
        visible: root.sheet.contentArea === CardEditorSheet.LockedText
                 || root.sheet.contentArea === CardEditorSheet.LongText
        width: parent.width
        text: root.sheet.lockedText
        textFormat: Text.PlainText
        font: AppFont.body
        color: Theme.secondaryForeground
        wrapMode: Text.Wrap
        maximumLineCount: 12
        elide: Text.ElideRight
    }

    Text {
        objectName: "editor.note"
        width: parent.width
        text: root.sheet.note
        textFormat: Text.PlainText
        font: AppFont.caption
        color: Theme.secondaryForeground
        wrapMode: Text.Wrap
    }
}
