import QtQuick
import QtQuick.Controls
import Tavolin

// A large view of one image attachment; Escape or the close control closes
// it. The title is the file name.
Window {
    id: root
    required property string source
    property JiraAPIClient apiClient: null

    color: "#f2000000"
    // A floating panel: kept above the window it was opened from (its
    // transient parent), not above other applications.
    flags: Qt.Tool

    Shortcut {
        sequence: "Escape"
        onActivated: root.close()
    }
    AuthorizedImage {
        id: image
        anchors.fill: parent
        anchors.margins: 24
        apiClient: root.apiClient
        source: root.source
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: image.status === AuthorizedImage.Loading
        running: visible
        scale: 1.5
    }
    Column {
        anchors.centerIn: parent
        visible: image.status === AuthorizedImage.Error || image.status === AuthorizedImage.Null
        spacing: 8
        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "exclamationmark.triangle"; color: "white"; width: 40; height: 40 }
        Label { text: qsTr("Failed to load image"); color: "white" }
    }
    LightboxCloseButton {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        onClicked: root.close()
    }
}
