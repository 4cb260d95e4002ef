import QtQuick
import QtQuick.Controls
import Tavolin

// A borderless button that shows one bundled icon.
AbstractButton {
    id: button

    property string iconName: ""
    property color iconColor: Theme.secondaryText
    property int iconSize: 16
    // Fills the symbol's cut-out parts (the white of a white-on-red mark).
    property color iconBackdrop: "transparent"

    implicitWidth: iconSize + 4
    implicitHeight: iconSize + 4
    hoverEnabled: true
    opacity: enabled ? (hovered ? 0.8 : 1.0) : 0.4

    contentItem: Item {
        Rectangle {
            objectName: "iconBackdrop"
            visible: button.iconBackdrop.a > 0
            anchors.centerIn: parent
            width: button.iconSize * 0.7
            height: width
            radius: width / 2
            color: button.iconBackdrop
        }
        SvgIcon {
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            name: button.iconName
            color: button.iconColor
        }
    }
}
