import QtQuick
import QtQuick.Controls

// A menu entry for text that comes from a server (status, version and
// option names): shown as typed, never read as markup, and elided when it
// is longer than the entry is wide. The entry asks for no more than
// `maximumWidth`, so a very long name cannot widen its menu past the window.
MenuItem {
    id: control

    property real maximumWidth: 360

    implicitWidth: Math.min(maximumWidth, Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                                   implicitContentWidth + leftPadding + rightPadding))

    contentItem: Text {
        readonly property real arrowPadding: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        readonly property real indicatorPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0
        leftPadding: !control.mirrored ? indicatorPadding : arrowPadding
        rightPadding: control.mirrored ? indicatorPadding : arrowPadding

        text: control.text
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.down || control.highlighted ? control.palette.highlightedText : control.palette.text
    }
}
