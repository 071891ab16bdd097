import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// The page every guide is built on, so that all guides look alike: a hero picture on a
// tinted card, the topic's summary, then the guide's own sections, in one centred column
// that scrolls. The page names its topic in a title bar of its own unless its container
// already says where the user is (the settings window's guides pane does).
Item {
    id: root
    // "menuBar", "widget", "keyboard" or "share".
    required property string topic
    // The picture at the top; it keeps its own size and is centred on its card.
    property Component hero
    // The guide's sections, in order, 22 points apart like the rest of the column.
    default property alias content: column.data
    // Set by a container that shows where the user is itself.
    property bool suppressesNavigationTitle: false
    // The title the page gives itself; empty while its container suppresses it.
    readonly property string navigationTitle: suppressesNavigationTitle
                                              ? "" : L10n.text("guide." + topic + ".title")
    // The scroll view is never shorter than this; in a shorter container it runs past the
    // bottom rather than squeezing the page.
    readonly property real minimumHeight: 560

    implicitWidth: 600
    implicitHeight: minimumHeight

    ColumnLayout {
        width: root.width
        height: Math.max(root.height, root.minimumHeight
                         + (titleBar.visible ? titleBar.height + 14 : 0))
        spacing: 0

        Text {
            id: titleBar
            objectName: "guide.navigationTitle"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 4
            visible: root.navigationTitle !== ""
            text: root.navigationTitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font: AppFont.weighted(AppFont.body, Font.DemiBold)
            color: Theme.foreground
            Accessible.role: Accessible.TitleBar
            Accessible.name: text
        }

        ScrollView {
            id: scroll
            objectName: "guide.page." + root.topic
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: root.minimumHeight
            contentWidth: availableWidth
            contentHeight: column.implicitHeight + 40
            clip: true

            ColumnLayout {
                id: column
                // A 560-point column that shrinks with a narrow window and stays centred on
                // a wide one.
                width: Math.min(560, scroll.availableWidth - 40)
                x: (scroll.availableWidth - width) / 2
                y: 20
                spacing: 22

                Rectangle {
                    objectName: "guide.hero"
                    Layout.fillWidth: true
                    implicitHeight: heroLoader.height + 40
                    radius: 18
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.18) }
                        GradientStop { position: 1; color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.05) }
                    }
                    Accessible.ignored: true
                    Loader {
                        id: heroLoader
                        anchors.centerIn: parent
                        sourceComponent: root.hero
                    }
                }

                Text {
                    objectName: "guide.summary"
                    Layout.fillWidth: true
                    text: L10n.text("guide." + root.topic + ".summary")
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font: AppFont.button
                    color: Theme.secondaryForeground
                }
            }
        }
    }
}
