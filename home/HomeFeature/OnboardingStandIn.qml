import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The first-run welcome until the onboarding has its own screens: the mascot, a word on
// what Pinora does, and the button that leads home.
CatBoardBackground {
    id: root
    objectName: "onboarding"

    signal finished()

    CatEmptyState {
        anchors.fill: parent
        anchors.bottomMargin: 96
        title: "onboarding.welcome.title"
        message: "onboarding.welcome.message"
    }

    Button {
        id: start
        objectName: "onboarding.start"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 64
        text: Strings.text("onboarding.welcome.start")
        highlighted: true
        font: AppFont.button
        padding: 10
        leftPadding: 24
        rightPadding: 24
        focus: true
        onClicked: root.finished()
        Keys.onReturnPressed: root.finished()
        Keys.onEnterPressed: root.finished()
    }

    Component.onCompleted: start.forceActiveFocus()
}
