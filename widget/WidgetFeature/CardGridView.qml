import QtQuick

// The fixed grid of a widget's cards, filled row by row; slots past the last card stay
// empty and keep their size.
Grid {
    id: root

    required property var timeline

    columns: timeline.columns
    rows: timeline.rows
    columnSpacing: 6
    rowSpacing: 6

    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
    readonly property real cellHeight: (height - (rows - 1) * rowSpacing) / rows

    Repeater {
        model: root.timeline.cells

        Item {
            id: slot
            required property var modelData

            width: root.cellWidth
            height: root.cellHeight

            Loader {
                anchors.fill: parent
                active: slot.modelData.present
                sourceComponent: CardCellView {
                    cell: slot.modelData
                    timeline: root.timeline
                }
            }
        }
    }
}
