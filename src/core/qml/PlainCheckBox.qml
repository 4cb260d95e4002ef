import QtQuick
import QtQuick.Controls

// A check box for an entry that comes from a server (a version or an
// option name): its text is shown as typed, never read as markup, and
// elided when it is longer than the box is wide.
CheckBox {
    id: control
    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.palette.windowText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
