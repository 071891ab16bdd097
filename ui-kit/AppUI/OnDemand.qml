import QtQml

// The object of a QML file, made the first time it is wanted and kept from then on. The
// file is named by address, so it is compiled when the object is made: a sheet, dialog or
// menu the first frame does not show costs the start nothing.
QtObject {
    id: root

    // The file, as a qrc: address.
    required property url source
    // What the object is made in: a popup opens over this item, in its window.
    required property QtObject host
    // Set on the object as it is made; bindings it needs are set in `onMade`.
    property var properties: ({})
    // Makes the object as soon as it is true; it stays made when this turns false again.
    property bool wanted: false
    // The object once made, else null.
    property QtObject object: null
    // Kept with the object it made.
    property Component component: null

    signal made(QtObject object)

    // The object, made now when it was not yet.
    function make() {
        if (object)
            return object
        if (!component)
            component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const created = component.createObject(host, properties)
        if (!created)
            return null
        object = created
        made(created)
        return created
    }

    onWantedChanged: {
        if (wanted)
            make()
    }
    Component.onCompleted: {
        if (wanted)
            make()
    }
}
