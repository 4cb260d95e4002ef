import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The controls under a playing video: play/pause, a seek bar between the
// elapsed and the total time, and the volume. It only shows what it is given
// and reports what the user asks for; the window drives the player.
Rectangle {
    id: bar

    required property bool playing
    // Milliseconds.
    required property int position
    required property int duration
    // 0 to 1.
    required property real volume

    signal togglePlayback()
    signal seekRequested(int position)
    signal volumeRequested(real volume)

    // "m:ss", or "h:mm:ss" from an hour on; nothing known reads as 0:00.
    function formatTime(ms: int): string {
        const total = Math.max(0, Math.floor(ms / 1000));
        const hours = Math.floor(total / 3600);
        const minutes = Math.floor(total % 3600 / 60);
        const seconds = total % 60;
        const ss = (seconds < 10 ? "0" : "") + seconds;
        if (hours > 0)
            return hours + ":" + (minutes < 10 ? "0" : "") + minutes + ":" + ss;
        return minutes + ":" + ss;
    }

    implicitHeight: row.implicitHeight + 16
    color: "#99000000"
    radius: 8

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        ToolButton {
            objectName: "playPauseButton"
            Accessible.name: bar.playing ? qsTr("Pause") : qsTr("Play")
            ToolTip.text: Accessible.name
            ToolTip.visible: hovered
            onClicked: bar.togglePlayback()
            contentItem: SvgIcon { name: bar.playing ? "pause.fill" : "play.fill"; color: "white" }
            // On the dark bar: a faint light square when hovered or pressed,
            // never the style's light button face under the white symbol.
            background: Rectangle {
                objectName: "playPauseBackground"
                implicitWidth: 28
                implicitHeight: 28
                radius: 6
                color: Qt.rgba(1, 1, 1, parent.down ? 0.3 : parent.hovered ? 0.18 : 0) /* 6.4 qmllint: parent is only an Item */ // qmllint disable type
            }
        }
        Label {
            objectName: "elapsedTime"
            text: bar.formatTime(bar.position)
            color: "white"
        }
        Slider {
            id: seekBar
            objectName: "seekBar"
            Layout.fillWidth: true
            from: 0
            to: Math.max(bar.duration, 1)
            enabled: bar.duration > 0
            // Follows the player except while the user drags it.
            value: pressed ? value : bar.position
            onMoved: bar.seekRequested(Math.round(seekBar.value))
        }
        Label {
            objectName: "totalTime"
            text: bar.formatTime(bar.duration)
            color: "white"
        }
        SvgIcon { name: "speaker.wave.2.fill"; color: "white"; width: 16; height: 16 }
        Slider {
            id: volumeSlider
            objectName: "volumeSlider"
            Layout.preferredWidth: 100
            from: 0
            to: 1
            value: bar.volume
            onMoved: bar.volumeRequested(volumeSlider.value)
        }
    }
}
