import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The grouped form every pane but the guides places its sections in: one scrolling column
// with the same margins and section spacing.
ScrollView {
    id: root
    default property alias sections: column.data

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        id: column
        x: 24
        width: root.availableWidth - 48
        spacing: 22
        Item { Layout.preferredHeight: 2 }
        // Room below the last section.
    }
}
