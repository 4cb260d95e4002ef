import QtQuick
import QtQuick.Controls
import QtMultimedia
import Tavolin

// Plays one video attachment from its private copy; Escape closes it.
Window {
    id: root
    required property VideoLightboxContent content
    property bool playback: true

    color: "#f2000000"
    flags: Qt.Window

    Shortcut {
        sequence: "Escape"
        onActivated: root.close()
    }
    // The player exists only once the copy is written (and not at all when
    // playback is switched off, as in tests).
    Loader {
        id: playerLoader
        anchors.fill: parent
        active: root.playback && root.content.fileUrl.toString() !== ""
        sourceComponent: Item {
            MediaPlayer {
                id: player
                source: root.content.fileUrl
                videoOutput: output
                audioOutput: AudioOutput {}
                Component.onCompleted: play()
            }
            VideoOutput {
                id: output
                anchors.fill: parent
            }
            TapHandler {
                onTapped: player.playbackState === MediaPlayer.PlayingState ? player.pause() : player.play()
            }
            Connections {
                target: root
                function onClosing() { player.stop() }
            }
        }
    }
    Column {
        anchors.centerIn: parent
        visible: root.content.isLoading
        spacing: 12
        BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible; scale: 1.5 }
        Label { text: qsTr("Loading video…"); color: "white"; font.pixelSize: 11 }
    }
    Column {
        anchors.centerIn: parent
        visible: !root.content.isLoading && root.content.loadFailed
        spacing: 8
        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "exclamationmark.triangle"; color: "white"; width: 40; height: 40 }
        Label { text: qsTr("Failed to load video"); color: "white" }
    }
}
