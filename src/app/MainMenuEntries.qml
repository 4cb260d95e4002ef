import QtQuick
import QtQuick.Controls

// Puts the entries into the window's menus when it is made: one entry per
// action, a separator for each null. The actions, with their shortcuts,
// are the window's and work without the entries.
QtObject {
    id: root

    // [[menu, [action or null, ...]], ...]
    required property var entries

    property Component commandEntry: CommandMenuItem {}
    property Component separatorEntry: MenuSeparator {}

    Component.onCompleted: {
        for (const [menu, actions] of root.entries) {
            for (const action of actions)
                menu.addItem(action ? root.commandEntry.createObject(menu.contentItem, { action: action })
                                    : root.separatorEntry.createObject(menu.contentItem))
        }
    }
}
