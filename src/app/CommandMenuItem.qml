import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An entry of the window's menus: its action's title and, after it, the
// action's keyboard shortcut. No entry has a check mark or a submenu: the
// style's pictures for them are not made.
MenuItem {
    id: item

    indicator: null
    arrow: null

    readonly property string shortcutText: item.action && typeof item.action.shortcut === "string"
                                           ? item.action.shortcut : ""

    contentItem: RowLayout {
        spacing: 24
        Label {
            text: item.text
            textFormat: Text.PlainText
            color: item.highlighted ? item.palette.highlightedText : item.palette.text
            opacity: item.enabled ? 1 : 0.5
            Layout.fillWidth: true
        }
        Label {
            objectName: "shortcutText"
            visible: item.shortcutText !== ""
            text: item.shortcutText
            textFormat: Text.PlainText
            color: item.highlighted ? item.palette.highlightedText : item.palette.text
            opacity: item.enabled ? 0.7 : 0.35
        }
    }
}
