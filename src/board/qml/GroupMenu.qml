pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The toolbar's grouping menu: one entry per grouping, the active one
// marked after its title. Its parent item is the toolbar's group button.
Menu {
    id: menu
    objectName: "groupMenu"

    required property BoardToolbarView toolbar

    y: parent ? parent.height : 0
    // Opens with the active grouping lit: Down moves on from it, Return
    // keeps it.
    onAboutToShow: {
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.checked) {
                menu.currentIndex = i
                return
            }
        }
        menu.currentIndex = -1
    }
    Repeater {
        model: menu.toolbar.groupOptions
        // Not checkable: a checkable item would toggle its own mark
        // off when the active grouping is chosen again. The mark
        // is drawn after the title.
        delegate: MenuItem {
            id: groupItem
            required property var modelData
            objectName: "groupOption_" + modelData.strategy
            text: modelData.title
            // No board once the session has ended.
            checked: menu.toolbar.board !== null
                     && menu.toolbar.board.swimlaneStrategy === modelData.strategy /* 6.4 qmllint: a namespace's enum type unknown */ // qmllint disable type
            contentItem: RowLayout {
                spacing: 8
                PlainLabel {
                    text: groupItem.text
                    color: Theme.text
                    Layout.fillWidth: true
                }
                SvgIcon {
                    objectName: "groupCheckmark"
                    visible: groupItem.checked
                    name: "checkmark"
                    width: 12
                    height: 12
                    color: Theme.text
                }
            }
            onTriggered: menu.toolbar.board.swimlaneStrategy = modelData.strategy
        }
    }
}
