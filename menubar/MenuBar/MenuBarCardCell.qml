import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// One card of the panel: type badge, heading and preview on the sticker look, the slot
// badge, the hover ring, the keyboard's focus ring and the copied mark. A click copies it;
// in a folder a press that moves drags the card to a new place.
Item {
    id: root
    required property var panel
    property string cardID
    property string cardTitle
    property string cardPreview
    property string cardType
    property string cardBlobID
    property int slot: 0
    property int position: -1
    // The panel's reorder controller; reordering is off while it is, in a smart folder.
    property var reorder: null
    // The keyboard is on this card.
    property bool showsFocus: false
    readonly property bool copied: panel.copiedID.length > 0 && panel.copiedID === cardID
    readonly property color tint: panel.typeTint(cardType)
    signal copy()

    height: 124
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.focused: showsFocus
    Accessible.name: cardType === "image" && cardTitle.length === 0
                     ? L10n.text("a11y.copyImage")
                     : L10n.format("a11y.copyCard %@", [cardTitle.length > 0 ? cardTitle : cardPreview])

    StickerCard {
        anchors.fill: parent
        opacity: reorderArea.dimmed ? 0.35 : 1
        tint: root.tint
        isHighlighted: root.copied
        cornerRadius: 14
        bandHeight: 38

        Column {
            x: 8; y: 8
            width: parent.width - 16
            height: parent.height - 16
            spacing: 4
            Rectangle {
                width: 18; height: 18; radius: 6
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(root.tint, 1.2) }
                    GradientStop { position: 1; color: root.tint }
                }
                SymbolIcon { anchors.centerIn: parent; width: 11; height: 11; name: root.panel.typeIcon(root.cardType); color: "white" }
            }
            Text {
                visible: root.cardTitle.length > 0
                width: parent.width
                height: visible ? 20 : 0
                text: root.cardTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppFont.weighted(AppFont.callout, Font.DemiBold)
                color: Theme.foreground
            }
            ClipThumbnailView {
                visible: root.cardType === "image"
                width: parent.width
                height: visible ? parent.height - 22 - (root.cardTitle.length > 0 ? 24 : 0) : 0
                radius: 8
                source: visible ? root.panel.thumbnailUrl(root.cardID, root.cardBlobID) : ""
            }
            ColorSwatchView {
                id: swatch
                visible: root.panel.hasSwatch(root.cardType, root.cardPreview)
                width: parent.width
                height: visible ? parent.height - 22 - (root.cardTitle.length > 0 ? 24 : 0) : 0
                color: root.panel.swatchColor(root.cardType, root.cardPreview)
                label: root.panel.swatchLabel(root.cardPreview)
                labelIsWhite: root.panel.swatchLabelIsWhite(color, Theme.dark)
                font: AppFont.caption
                cornerRadius: 8
            }
            Text {
                visible: root.cardType !== "image" && !swatch.visible
                width: parent.width
                text: root.cardPreview
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: root.cardTitle.length > 0 ? 3 : 4
                font: AppFont.caption
                color: Theme.secondaryForeground
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 1.5
        border.color: mouse.containsMouse && !root.copied
                      ? Qt.rgba(Theme.catInk.r, Theme.catInk.g, Theme.catInk.b, 0.6) : "transparent"
    }

    Rectangle {
        visible: !root.copied && root.slot > 0 && root.panel.cardSlotPrefix.length > 0
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        width: badge.implicitWidth + 8
        height: badge.implicitHeight + 2
        radius: 4
        color: Theme.material
        Text {
            id: badge
            anchors.centerIn: parent
            text: root.panel.cardSlotPrefix + root.slot
            font.family: "monospace"
            font.pointSize: AppFont.caption.pointSize * 0.85
            color: Theme.secondaryForeground
            opacity: mouse.containsMouse ? 1 : 0.7
        }
    }

    FocusRing {
        objectName: "menubar.card.focusRing"
        visible: root.showsFocus
        cornerRadius: 14
    }

    CopiedOverlay {
        anchors.fill: parent
        opacity: root.copied ? 1 : 0
        visible: opacity > 0
        text: L10n.text("common.copied")
        markWidth: 34
        font: AppFont.caption
        cornerRadius: 14
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }

    // Under the click area, so that clicks and hover reach the cell: the drag handler down
    // here still sees the press and takes the pointer over only once the press has moved.
    CardReorderDecoration {
        id: reorderArea
        objectName: "menubar.reorder." + root.position
        controller: root.reorder
        cardID: root.cardID.length > 0 ? root.cardID : null
        index: root.position
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.copy()
    }
}
