import QtQuick
import QtQuick.Controls
import Tavolin

// The close control in the corner of a lightbox.
ToolButton {
    objectName: "closeButton"
    Accessible.name: qsTr("Close")
    ToolTip.text: qsTr("Close (Esc)")
    ToolTip.visible: hovered
    contentItem: SvgIcon { name: "xmark.circle.fill"; color: "white"; width: 24; height: 24 }
}
