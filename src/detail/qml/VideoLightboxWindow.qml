import QtQuick
import QtQuick.Controls
import QtMultimedia
import Tavolin

// Plays one video attachment from its private copy; Escape closes it.
Window {
    id: root
    required property VideoLightboxContent content

    color: "#f2000000"
    flags: Qt.Window

    Shortcut {
        sequence: "Escape"
        onActivated: root.close()
    }
    MediaPlayer {
        id: player
        source: root.content.fileUrl
        videoOutput: output
        audioOutput: AudioOutput {}
        onSourceChanged: if (source.toString() !== "") play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        visible: root.content.fileUrl.toString() !== ""
    }
    TapHandler {
        onTapped: player.playbackState === MediaPlayer.PlayingState ? player.pause() : player.play()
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
    onClosing: player.stop()
}
