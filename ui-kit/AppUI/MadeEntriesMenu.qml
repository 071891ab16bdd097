import QtQuick
import QtQuick.Controls

// A menu whose entries are made in code each time it is built: `make` creates an entry and
// keeps it, `release` takes every entry out and destroys what was made. The menu's own hold
// on its entries is out of the engine's sight: an entry held by nothing else is garbage to
// the engine, which marks it dead at a collection while the menu still shows it, and hands
// it to the next takeItem() as null. Here each one is held until it is released.
Menu {
    property var made: []

    function make(component, properties) {
        const object = component.createObject(null, properties)
        made.push(object)
        return object
    }

    function release() {
        while (count > 0)
            takeItem(0)
        for (const object of made)
            object.destroy()
        made = []
    }
}
