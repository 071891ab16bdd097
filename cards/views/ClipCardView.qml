import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// One card of the grid: a paper card of fixed height with the type badge, the heading and
// the content (picture, colour swatch or a few lines of text). A click copies the card, or
// picks it in selection mode or with Ctrl held; a secondary click or the options button
// opens the card menu. The copy feedback covers the card while it lasts; the focus ring
// marks the card the keyboard is on. Everything shown
// comes from the row of the grid's cell model; user text is always plain text.
Item {
    id: root

    required property CardGrid grid
    required property int index
    required property var cardID
    required property string heading
    required property bool hasHeading
    required property string bodyLine
    required property int bodyLineLimit
    required property string typeSymbol
    required property color typeTint
    required property bool hasSwatch
    required property color swatchColor
    required property string swatchLabel
    required property bool isImage
    required property string thumbnailSource
    required property int pickOrdinal
    required property int feedbackKind
    required property string feedbackMessage
    required property string feedbackSymbol
    required property bool feedbackInProgress
    required property bool feedbackIsWarning
    required property bool isHighlighted
    required property int shortcutNumber
    required property string accessibleName
    required property string accessibleValue
    required property string accessibleHint

    // Made over the card with `cardID` and `index` (see CardsListView.cellDecoration).
    property Component decoration: null
    // The keyboard is on this card: its list has the focus and this is its current card.
    property bool showsFocus: false

    readonly property CardsEnvironment environment: grid.environment
    readonly property bool selecting: environment !== null && environment.selection.isActive
    readonly property bool showsFeedback: feedbackKind >= 0
    readonly property color warningTint: "#FF9500"
    // The feedback last shown, kept while its overlay fades out.
    property var lastFeedback: ({ message: "", symbol: "", inProgress: false, warning: false })

    function keepFeedback() {
        if (showsFeedback)
            lastFeedback = { message: feedbackMessage, symbol: feedbackSymbol,
                             inProgress: feedbackInProgress, warning: feedbackIsWarning }
    }
    onFeedbackKindChanged: keepFeedback()
    onFeedbackMessageChanged: keepFeedback()
    onShowsFeedbackChanged: if (!showsFeedback && !Theme.reduceMotion) fading.restart()
    Component.onCompleted: keepFeedback()

    // Asks for the card menu at a point of the card (secondary click) or under the options
    // button (no point).
    signal menuRequested(var cardID, point at)
    // Asks to delete the card, after a question: Delete or Backspace while it has the
    // keyboard. Not while cards are being picked, when the card menu is not offered either.
    signal deleteRequested(var cardID)

    Keys.onPressed: event => {
        const erasing = event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace
        if (!erasing || event.modifiers !== Qt.NoModifier || root.selecting)
            return
        event.accepted = true
        root.deleteRequested(root.cardID)
    }

    implicitHeight: 158
    height: 158
    objectName: "card.item." + index

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleHint
    Accessible.selectable: selecting
    Accessible.selected: pickOrdinal > 0
    Accessible.focusable: true
    Accessible.focused: showsFocus
    Accessible.onPressAction: root.grid.tap(root.cardID, 0)

    Item {
        id: face
        anchors.fill: parent
        scale: root.feedbackKind === 0 ? 1.03 : 1.0
        // The card being dragged stays in the grid faintly.
        opacity: decorationLoader.item && decorationLoader.item.dimmed ? 0.3 : 1.0
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
        }
        Behavior on scale {
            enabled: !Theme.reduceMotion
            SpringAnimation { spring: 6; damping: 0.85; epsilon: 0.001 }
        }

        // The sticker, its badge and the options symbol, drawn as one picture.
        CardFace {
            anchors.fill: parent
            tint: root.typeTint
            highlighted: root.isHighlighted
            symbol: root.typeSymbol
            showsOptions: !root.selecting
            optionsTint: options.color
            paper: Theme.stickerPaper
            ink: Theme.catInk
            optionsColor: Theme.secondaryForeground
        }

        // Below the badge: the heading, then the content down to the card's inner edge.
        Text {
            id: headingText
            objectName: "card.heading"
            x: 12
            y: 44
            width: parent.width - 24
            visible: root.hasHeading
            text: root.heading
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.cardText, Font.DemiBold)
            color: Theme.foreground
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: bodyText
            objectName: "card.body"
            x: 12
            y: root.hasHeading ? headingText.y + headingText.height + 8 : headingText.y
            width: parent.width - 24
            height: parent.height - 12 - y
            // A line that cannot be broken or elided in place stays inside the card.
            clip: true
            visible: !root.isImage && !root.hasSwatch
            text: visible ? root.bodyLine : ""
            textFormat: Text.PlainText
            font: AppFont.cardText
            color: Theme.secondaryForeground
            wrapMode: Text.Wrap
            maximumLineCount: root.bodyLineLimit
            elide: Text.ElideRight
        }
        Loader {
            x: bodyText.x
            y: bodyText.y
            width: bodyText.width
            height: bodyText.height
            active: root.isImage || root.hasSwatch
            sourceComponent: root.isImage ? picture : swatch
        }

        // Under the card's own pointer handling, so that clicks, double clicks, secondary
        // clicks and hover reach the cell: pointer handlers down here still see the press,
        // and a drag among them takes the pointer over only once the press has moved.
        Loader {
            id: decorationLoader
            anchors.fill: parent
            active: root.decoration !== null
            sourceComponent: root.decoration
            onLoaded: {
                if (item.cardID !== undefined)
                    item.cardID = Qt.binding(() => root.cardID)
                if (item.index !== undefined)
                    item.index = Qt.binding(() => root.index)
                // A drag shows the card as it looks, not what the grid draws over it.
                if (item.pictured !== undefined)
                    item.pictured = face
            }
        }

        Component {
            id: picture
            ClipThumbnailView { source: root.thumbnailSource }
        }
        Component {
            id: swatch
            ColorSwatchView {
                color: root.swatchColor
                label: root.swatchLabel
                labelIsWhite: root.grid.swatchLabelIsWhite(root.swatchColor, Theme.dark)
                font: AppFont.cardText
                cornerRadius: 12
            }
        }

        MouseArea {
            id: clicks
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton) {
                    if (!root.selecting)
                        root.menuRequested(root.cardID, Qt.point(mouse.x, mouse.y))
                    return
                }
                root.grid.tap(root.cardID, mouse.modifiers)
            }
        }

        // The shortcut chip of the first nine cards, out of the way while feedback covers
        // the card.
        Loader {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            active: root.shortcutNumber > 0 && !root.showsFeedback
            sourceComponent: Rectangle {
                objectName: "card.shortcut"
                width: chip.implicitWidth + 10
                height: chip.implicitHeight + 2
                radius: 5
                color: Theme.material
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: root.environment ? root.environment.cardSlotPrefix + root.shortcutNumber : ""
                    textFormat: Text.PlainText
                    font: Qt.font({ family: AppFont.caption.family, pointSize: AppFont.caption.pointSize - 1,
                                    weight: Font.Medium, features: { "tnum": 1 } })
                    color: Theme.secondaryForeground
                    opacity: 0.8
                }
            }
        }

        // Options, or the pick badge while cards are being picked, in the card's top
        // trailing corner. The face draws the options symbol and its tint under the pointer.
        Loader {
            x: parent.width - 27 - width / 2
            y: 24 - height / 2
            active: root.selecting
            sourceComponent: CardPickBadge {
                objectName: "card.picked." + root.pickOrdinal
                visible: scale > 0.01
                scale: root.pickOrdinal > 0 ? 1 : 0.00001
                opacity: scale
                ordinal: Math.max(1, root.pickOrdinal)
                Behavior on scale {
                    enabled: !Theme.reduceMotion
                    SpringAnimation { spring: 14; damping: 0.85; epsilon: 0.001 }
                }
            }
        }
        MouseArea {
            id: options
            objectName: "card.options"
            x: parent.width - 42
            y: 12
            width: 30
            height: 24
            visible: !root.selecting
            hoverEnabled: true
            readonly property color color: containsMouse
                                           ? Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
                                           : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: L10n.text("a11y.cardOptions")
            Accessible.onPressAction: root.menuRequested(root.cardID, Qt.point(-1, -1))
            onClicked: root.menuRequested(root.cardID, Qt.point(-1, -1))
        }

        // Made while the card shows feedback, and for its fade afterwards.
        Loader {
            id: overlay
            anchors.fill: parent
            active: root.showsFeedback || fading.running
            sourceComponent: CopiedOverlay {
                objectName: "card.feedbackOverlay"
                // Off when made, so that it fades in; then it follows the feedback.
                property bool shown: false
                Component.onCompleted: shown = Qt.binding(() => root.showsFeedback)
                opacity: shown ? 1 : 0
                scale: shown ? 1 : 0.94
                text: root.lastFeedback.message
                symbol: root.lastFeedback.symbol
                isInProgress: root.lastFeedback.inProgress
                tint: root.lastFeedback.warning ? root.warningTint : Theme.catInk
                Behavior on opacity {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
                }
                Behavior on scale {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
                }
            }
        }
        Timer {
            id: fading
            interval: 220
        }

        Loader {
            anchors.fill: parent
            active: root.showsFocus
            sourceComponent: FocusRing {
                objectName: "card.focusRing"
                cornerRadius: 20
            }
        }
    }
}
