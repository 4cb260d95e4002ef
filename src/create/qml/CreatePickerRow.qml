import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// One row of a picker popover: a picture (an icon or a user's avatar), a
// text, and a checkmark on the current value. The whole row is clickable.
AbstractButton {
    id: row

    property string iconName: ""
    // A user for an avatar; the empty user for none.
    property userValue user
    property string detail: ""
    property int rowPadding: 6

    hoverEnabled: true
    implicitHeight: content.implicitHeight + 2 * rowPadding
    implicitWidth: content.implicitWidth + 24

    background: Rectangle {
        color: row.hovered ? Theme.surfaceHover : "transparent"
    }

    contentItem: Item {
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            CreateUserAvatar {
                visible: row.user.accountId !== ""
                user: row.user
                size: 20
                maskColor: row.hovered ? Theme.surfaceHover : Theme.surface
            }
            SvgIcon {
                visible: row.user.accountId === "" && row.iconName !== ""
                name: row.iconName
                color: Theme.secondaryText
                width: 16
                height: 16
                Layout.preferredWidth: 20
            }
            Label {
                visible: row.detail !== ""
                text: row.detail
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 11
            }
            Label {
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            SvgIcon {
                objectName: "checkmark"
                visible: row.checked
                name: "checkmark"
                color: Theme.accent
                width: 14
                height: 14
            }
        }
    }
}
