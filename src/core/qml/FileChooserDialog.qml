// No "pragma ComponentBehavior: Bound": the Loader below instantiates its
// component in a child context, which Qt 6.4 refuses for bound components.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Tavolin

// Chooses several files at once, for desktops without a file dialog of their
// own (Qt's built-in stand-in takes one file at a time). A click ticks a file
// (a second click unticks it) or marks a folder; a double click or Return
// opens a folder, Backspace goes to the folder above, and a path typed above
// the list (Return) goes there. Ticks stay while the user moves between
// folders, and "Add" hands over the ticked files in the order they were
// ticked. It opens in the folder files were last added from this session.
PlainDialog {
    id: chooser
    objectName: "fileChooser"

    // The chosen files, in the order they were ticked.
    signal filesChosen(var files)

    // The folder shown.
    property url folder: FileDialogSupport.startFolder()
    property var chosen: []
    // Why the typed path led nowhere; empty while it did.
    property string pathProblem: ""
    // The folder shown before this one, and the one shown now.
    property url previousFolder
    property url shownFolder

    function isChosen(file) {
        return chosen.some(f => f.toString() === file.toString())
    }
    function toggle(file) {
        chosen = isChosen(file) ? chosen.filter(f => f.toString() !== file.toString()) : chosen.concat([file])
    }
    // Later, not inside the input event: the list's entries go with the folder.
    function openFolder(target) {
        Qt.callLater(() => chooser.folder = target) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
    }
    function goUp() {
        const above = FileDialogSupport.parentFolder(chooser.folder)
        if (above.toString() !== "") /* 6.4 qmllint: url has no toString */ // qmllint disable type
            chooser.openFolder(above)
    }
    function goToPath(typed) {
        const target = FileDialogSupport.folderAt(chooser.folder, typed)
        if (target.toString() === "") { /* 6.4 qmllint: url has no toString */ // qmllint disable type
            chooser.pathProblem = qsTr("There is no folder at this path. Check it and press Return again.")
            return false
        }
        chooser.pathProblem = ""
        chooser.folder = target
        return true
    }

    title: qsTr("Add files")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 640, 640)
    height: Math.min(parent ? parent.height - 48 : 480, 480)
    padding: 12

    onAboutToShow: {
        chosen = []
        pathProblem = ""
        folder = FileDialogSupport.startFolder()
        previousFolder = ""
        shownFolder = folder
    }
    onAccepted: {
        FileDialogSupport.lastFolder = folder
        filesChosen(chosen)
    }
    onFolderChanged: {
        pathProblem = ""
        previousFolder = shownFolder
        shownFolder = folder
    }

    // Only while shown: the folder is read, and watched, while the model lives.
    contentItem: Loader {
        active: chooser.visible
        sourceComponent: ColumnLayout {
            spacing: 8

            // The keyboard goes to the list as the chooser opens.
            Component.onCompleted: entries.forceActiveFocus()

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
                    focusPolicy: Qt.NoFocus
                    // Not the model's parentFolder, which Qt 6.4 leaves empty
                    // for the folder the model starts in.
                    readonly property url parentFolder: FileDialogSupport.parentFolder(chooser.folder)
                    enabled: parentFolder.toString() !== "" /* 6.4 qmllint: url has no toString */ // qmllint disable type
                    onClicked: chooser.folder = parentFolder
                }
                TextField {
                    id: pathField
                    objectName: "fileChooserPath"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Type a folder's path")
                    readonly property string shownPath: decodeURIComponent(chooser.folder.toString().replace(/^file:\/\//, ""))
                    text: shownPath
                    selectByMouse: true
                    onAccepted: {
                        if (chooser.goToPath(text))
                            entries.forceActiveFocus()
                    }
                    Keys.onEscapePressed: event => {
                        // Esc first puts back the folder's path, then closes.
                        if (text !== shownPath || chooser.pathProblem !== "") {
                            text = Qt.binding(() => pathField.shownPath)
                            chooser.pathProblem = ""
                            event.accepted = true
                        } else {
                            event.accepted = false
                        }
                    }
                }
            }

            PlainLabel {
                objectName: "fileChooserPathProblem"
                Layout.fillWidth: true
                visible: chooser.pathProblem !== ""
                text: chooser.pathProblem
                wrapMode: Text.Wrap
                color: Theme.danger
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.textBackground
                border.color: entries.activeFocus ? Theme.accent : Theme.border
                radius: Theme.smallRadius

                ListView {
                    id: entries
                    objectName: "fileChooserList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: folderModel
                    focus: true
                    keyNavigationEnabled: true
                    highlightMoveDuration: 0
                    ScrollBar.vertical: ScrollBar {}

                    // Back in the folder above, the folder just left is marked.
                    Connections {
                        target: folderModel
                        function onStatusChanged() {
                            if (folderModel.status !== FolderListModel.Ready)
                                return
                            const index = folderModel.indexOf(chooser.previousFolder)
                            entries.currentIndex = index >= 0 ? index : (folderModel.count > 0 ? 0 : -1)
                            entries.positionViewAtIndex(Math.max(0, entries.currentIndex), ListView.Contain)
                        }
                    }

                    function activate(index) {
                        if (index < 0 || index >= folderModel.count)
                            return
                        const url = folderModel.get(index, "fileUrl")
                        if (folderModel.get(index, "fileIsDir"))
                            chooser.openFolder(url)
                        else
                            chooser.toggle(url)
                    }
                    Keys.onReturnPressed: entries.activate(entries.currentIndex)
                    Keys.onEnterPressed: entries.activate(entries.currentIndex)
                    Keys.onSpacePressed: event => {
                        if (entries.currentIndex >= 0 && !folderModel.get(entries.currentIndex, "fileIsDir"))
                            chooser.toggle(folderModel.get(entries.currentIndex, "fileUrl"))
                    }
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Backspace) {
                            chooser.goUp()
                            event.accepted = true
                        }
                    }

                    delegate: ItemDelegate {
                        id: entry
                        required property int index
                        required property string fileName
                        required property url fileUrl
                        required property bool fileIsDir
                        readonly property bool ticked: !fileIsDir && chooser.isChosen(fileUrl)
                        readonly property bool isCurrent: ListView.isCurrentItem

                        objectName: "fileChooserEntry_" + fileName
                        width: ListView.view.width
                        highlighted: ticked
                        focusPolicy: Qt.NoFocus
                        // A click marks the entry and ticks a file; a folder
                        // opens on a double click only, so the second click
                        // of a double click never lands in the folder opened.
                        onClicked: {
                            entries.currentIndex = index
                            entries.forceActiveFocus()
                            if (!fileIsDir)
                                chooser.toggle(fileUrl)
                        }
                        onDoubleClicked: {
                            if (fileIsDir)
                                chooser.openFolder(fileUrl)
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
                        // The entry the keyboard is on.
                        Rectangle {
                            anchors.fill: parent
                            visible: entry.isCurrent
                            color: "transparent"
                            border.color: Theme.accent
                            border.width: 1
                            radius: 2
                        }
                    }
                }

                PlainLabel {
                    objectName: "fileChooserEmpty"
                    anchors.centerIn: parent
                    visible: folderModel.status === FolderListModel.Ready && folderModel.count === 0
                    // Hidden files are not listed: say they are there.
                    text: FileDialogSupport.holdsOnlyHidden(chooser.folder) && folderModel.count === 0
                          ? qsTr("Only hidden files") : qsTr("This folder is empty")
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
                text: qsTr("%n file(s) chosen", "", chooser.chosen.length)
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
