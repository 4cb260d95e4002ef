import QtQuick
import QtQuick.Controls
import Tavolin

// A switch drawn in the app's colours, off and on alike standing out from
// the window in the light and the dark theme (the style's own draws an off
// switch dark grey on dark grey there).
Switch {
    id: control

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 36
        implicitHeight: 20
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        opacity: control.enabled ? 1 : 0.5
        color: control.checked ? Theme.accent : Theme.tertiaryText

        Rectangle {
            objectName: "switchKnob"
            width: 16
            height: 16
            radius: 8
            y: 2
            x: 2 + control.visualPosition * (parent.width - width - 4)
            color: control.down ? Theme.surfaceHover : "#ffffff"
            Behavior on x {
                enabled: !control.down
                SmoothedAnimation { velocity: 200 }
            }
        }
        FocusRing {
            shown: control.visualFocus
            radius: height / 2
        }
    }
}
