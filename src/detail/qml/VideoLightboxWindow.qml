import QtQuick
import QtQuick.Controls
import QtMultimedia
import Tavolin

// Plays one video attachment from its private copy, with play/pause, a seek
// bar with the elapsed and total time, and the volume; Escape or the close
// control closes it. The title is the file name.
Window {
    id: root
    required property VideoLightboxContent content
    property bool playback: true

    color: "#f2000000"
    // A floating panel: kept above the window it was opened from (its
    // transient parent), not above other applications.
    flags: Qt.Tool

    Shortcut {
        sequence: "Escape"
        onActivated: root.close()
    }
    // The player exists only once the copy is written (and not at all when
    // playback is switched off, as in tests).
    Loader {
        id: playerLoader
        objectName: "playerLoader"
        anchors.fill: parent
        active: root.playback && root.content.fileUrl.toString() !== "" /* 6.4 qmllint: url has no toString */ // qmllint disable type
        sourceComponent: Item {
            function togglePlayback() {
                if (player.playbackState === MediaPlayer.PlayingState)
                    player.pause();
                else
                    player.play();
            }

            MediaPlayer {
                id: player
                objectName: "player"
                source: root.content.fileUrl
                videoOutput: output
                audioOutput: AudioOutput {
                    id: audio
                    objectName: "audio"
                }
                Component.onCompleted: play()
            }
            VideoOutput {
                id: output
                anchors.fill: parent
                anchors.bottomMargin: controls.height + 16
            }
            TapHandler {
                target: output
                onTapped: parent.togglePlayback()
            }
            VideoControlBar {
                id: controls
                objectName: "videoControls"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                playing: player.playbackState === MediaPlayer.PlayingState
                position: player.position /* 6.4 qmllint: qint64 unknown */ // qmllint disable type
                duration: player.duration /* 6.4 qmllint: qint64 unknown */ // qmllint disable type
                volume: audio.volume
                onTogglePlayback: parent.togglePlayback()
                onSeekRequested: position => player.setPosition(position)
                onVolumeRequested: volume => { audio.volume = volume; }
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
    LightboxCloseButton {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        onClicked: root.close()
    }
}
