import QtQuick
import Pinora.DesignSystem

// The folder switcher of the medium and large widgets: a row of tabs up to four folders,
// a stepper from five. Each button asks the timeline to switch; what shows as current
// comes from the next entry.
Item {
    id: root

    required property var timeline

    readonly property var tabs: timeline.tabs
    readonly property var switcher: timeline.switcher
    readonly property bool stepper: switcher.stepper === true

    readonly property real tabSpacing: 4
    readonly property real tabPadding: 8
    // Each tab's width with its whole name in the full size, as its label lays it out.
    property int tabsMade: 0
    readonly property var naturalWidths: {
        tabsMade;
        const widths = [];
        for (let i = 0; i < tabRepeater.count; ++i) {
            const tab = tabRepeater.itemAt(i);
            widths.push(tab ? tab.naturalWidth : 0);
        }
        return widths;
    }
    // The row fits the bar: a tab narrower than an even share keeps its width and leaves the
    // rest to the wider ones, whose names then shrink and, past 0.75 of their size, end in "…".
    readonly property var fittedWidths: {
        const count = naturalWidths.length;
        const fitted = new Array(count);
        const order = naturalWidths.map((natural, index) => index)
                                   .sort((a, b) => naturalWidths[a] - naturalWidths[b]);
        let room = Math.max(0, width - tabSpacing * Math.max(0, count - 1));
        order.forEach((index, placed) => {
            fitted[index] = Math.floor(Math.min(naturalWidths[index], room / (count - placed)));
            room -= fitted[index];
        });
        return fitted;
    }

    implicitHeight: 22
    implicitWidth: stepper ? 160 : naturalWidths.reduce((sum, natural) => sum + natural, 0)
                                   + tabSpacing * Math.max(0, naturalWidths.length - 1)

    Row {
        id: tabRow
        visible: !root.stepper
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.tabSpacing

        Repeater {
            id: tabRepeater
            model: root.stepper ? [] : root.tabs
            onItemAdded: root.tabsMade++
            onItemRemoved: root.tabsMade++

            Rectangle {
                id: tab
                required property var modelData
                required property int index

                readonly property bool selected: modelData.selected
                readonly property real naturalWidth: Math.ceil(label.implicitWidth) + 2 * root.tabPadding

                objectName: "widget.tab." + modelData.id
                width: root.fittedWidths[index] ?? 0
                height: 20
                radius: height / 2
                color: selected ? Theme.catFur : Qt.rgba(1, 1, 1, 0.16)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.selected: selected
                Accessible.onPressAction: root.timeline.switchFolder(modelData.id)

                Text {
                    id: label
                    anchors.centerIn: parent
                    width: Math.max(0, tab.width - 2 * root.tabPadding)
                    text: tab.modelData.name
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: tab.selected ? Font.Bold : Font.Medium
                    color: tab.selected ? Theme.onCatFur : Qt.rgba(1, 1, 1, 0.9)
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    // No smaller than 0.75 of the size; past that the name is cut short.
                    minimumPixelSize: Math.ceil(font.pixelSize * 0.75)
                    elide: Text.ElideRight
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: root.timeline.switchFolder(tab.modelData.id)
                }
            }
        }
    }

    Item {
        visible: root.stepper
        anchors.fill: parent

        ChevronButton {
            id: previous
            objectName: "widget.previousFolder"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            backward: true
            accessibleName: root.switcher.previousLabel || ""
            onClicked: root.timeline.switchFolder(root.switcher.previousID)
        }
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - previous.width - next.width - 12)
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: (root.switcher.currentName || "") + " " + (root.switcher.positionLabel || "")

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "folder.fill"
                color: Qt.rgba(1, 1, 1, 0.75)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 120)
                text: root.switcher.currentName || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.switcher.positionText || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.6)
                Accessible.ignored: true
            }
        }
        ChevronButton {
            id: next
            objectName: "widget.nextFolder"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: root.switcher.nextLabel || ""
            onClicked: root.timeline.switchFolder(root.switcher.nextID)
        }
    }
}
