// No "pragma ComponentBehavior: Bound": the Loader below instantiates its
// component in a child context, which Qt 6.4 refuses for bound components.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Tavolin

// Chooses several files at once, for desktops without a file dialog of their
// own (Qt's built-in stand-in takes one file at a time). A click opens a
// folder or ticks a file; a second click unticks it. Ticks stay while the
// user moves between folders, and "Add" hands over the ticked files in the
// order they were ticked.
PlainDialog {
    id: chooser
    objectName: "fileChooser"

    // The chosen files, in the order they were ticked.
    signal filesChosen(var files)

    // The folder shown; kept from one opening to the next.
    property url folder: FileDialogSupport.homeFolder()
    property var chosen: []

    function isChosen(file) {
        return chosen.some(f => f.toString() === file.toString())
    }
    function toggle(file) {
        chosen = isChosen(file) ? chosen.filter(f => f.toString() !== file.toString()) : chosen.concat([file])
    }

    title: qsTr("Add files")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 640, 640)
    height: Math.min(parent ? parent.height - 48 : 480, 480)
    padding: 12

    onAboutToShow: chosen = []
    onAccepted: filesChosen(chosen)

    // Only while shown: the folder is read, and watched, while the model lives.
    contentItem: Loader {
        active: chooser.visible
        sourceComponent: ColumnLayout {
            spacing: 8

            FolderListModel {
                id: folderModel
                folder: chooser.folder
                showDirsFirst: true
                showDotAndDotDot: false
                showHidden: false
                sortCaseSensitive: false
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "fileChooserUp"
                    text: qsTr("Up")
                    icon.source: "qrc:/qt/qml/Tavolin/resources/icons/chevron.up.svg"
                    icon.color: Theme.text
                    // Not the model's parentFolder, which Qt 6.4 leaves empty
                    // for the folder the model starts in.
                    readonly property url parentFolder: FileDialogSupport.parentFolder(chooser.folder)
                    enabled: parentFolder.toString() !== ""
                    onClicked: chooser.folder = parentFolder
                }
                PlainLabel {
                    objectName: "fileChooserFolder"
                    Layout.fillWidth: true
                    text: decodeURIComponent(chooser.folder.toString().replace(/^file:\/\//, ""))
                    elide: Text.ElideMiddle
                    color: Theme.secondaryText
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.textBackground
                border.color: Theme.border
                radius: Theme.smallRadius

                ListView {
                    id: entries
                    objectName: "fileChooserList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: folderModel
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ItemDelegate {
                        id: entry
                        required property string fileName
                        required property url fileUrl
                        required property bool fileIsDir
                        readonly property bool ticked: !fileIsDir && chooser.isChosen(fileUrl)

                        objectName: "fileChooserEntry_" + fileName
                        width: ListView.view.width
                        highlighted: ticked
                        onClicked: {
                            if (fileIsDir)
                                chooser.folder = fileUrl
                            else
                                chooser.toggle(fileUrl)
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            SvgIcon {
                                name: entry.fileIsDir ? "folder" : entry.ticked ? "checkmark.square" : "doc"
                                color: entry.ticked ? Theme.accent : Theme.secondaryText
                                implicitWidth: 16
                                implicitHeight: 16
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: entry.fileName
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                        }
                    }
                }

                PlainLabel {
                    anchors.centerIn: parent
                    visible: folderModel.status === FolderListModel.Ready && folderModel.count === 0
                    text: qsTr("This folder is empty")
                    color: Theme.tertiaryText
                }
            }
        }
    }

    footer: Item {
        implicitHeight: footerRow.implicitHeight + 24
        RowLayout {
            id: footerRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            PlainLabel {
                objectName: "fileChooserCount"
                Layout.fillWidth: true
                text: chooser.chosen.length === 1 ? qsTr("1 file chosen")
                                                  : qsTr("%1 files chosen").arg(chooser.chosen.length)
                color: Theme.secondaryText
            }
            Button {
                objectName: "fileChooserCancel"
                text: qsTr("Cancel")
                onClicked: chooser.reject()
            }
            Button {
                objectName: "fileChooserAdd"
                text: qsTr("Add")
                highlighted: true
                enabled: chooser.chosen.length > 0
                onClicked: chooser.accept()
            }
        }
    }
}
