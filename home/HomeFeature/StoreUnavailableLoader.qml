import QtQuick

// The store-unavailable screen over the program's store launch, for a window that shows it
// in place of its content while the store is closed: the main window and the settings
// window. The screen is compiled only when it is first shown, as it rarely is.
Loader {
    id: root
    // The store launch: whether the store is open, the retry and the reset.
    required property var launch

    source: "qrc:/qt/qml/Pinora/HomeFeature/StoreUnavailableView.qml"
    onLoaded: {
        item.offersReset = Qt.binding(() => root.launch.offersReset)
        item.isResetting = Qt.binding(() => root.launch.isResetting)
        item.failedAttempts = Qt.binding(() => root.launch.failedUserAttempts)
        item.isShortOfSpace = Qt.binding(() => root.launch.isShortOfSpace)
        item.spaceNeeded = Qt.binding(() => root.launch.spaceNeeded)
        item.isLibraryMissing = Qt.binding(() => root.launch.isLibraryMissing)
        item.tryAgain.connect(() => root.launch.tryAgain())
        item.reset.connect(() => root.launch.startReset())
    }
}
