pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The sections at the head of the sidebar: "Board settings" with the project
// and board pickers and, once a project is chosen, the head of the release
// section. The release's issue rows follow them in the sidebar's list.
ColumnLayout {
    id: root
    objectName: "sidebarSections"

    required property MainViewModel mainViewModel
    // Whether issue rows follow, and the gap kept above the first of them.
    required property bool rowsFollow
    required property real rowGap
    readonly property MainPreferences preferences: mainViewModel.preferences
    readonly property bool hasProject: mainViewModel.selectedProjectKey !== ""

    // The position of the entry whose `role` equals `value` (a picker's
    // current entry), -1 when there is none.
    // The symbol of a board of this type ("kanban", "scrum" …, any case).
    function boardSymbol(type) {
        const kind = type.toLowerCase()
        return kind === "kanban" ? "rectangle.3.group" : kind === "scrum" ? "chart.bar.xaxis" : "list.bullet.rectangle"
    }
    function indexIn(entries, role, value) {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i][role] === value)
                return i
        }
        return -1
    }

    spacing: 8

    SidebarSectionHeader {
        title: qsTr("Board settings")
        expanded: root.preferences.boardSectionExpanded
        onToggled: root.preferences.boardSectionExpanded = !root.preferences.boardSectionExpanded
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 8
    }

    GridLayout {
        visible: root.preferences.boardSectionExpanded
        columns: 2
        columnSpacing: 10
        rowSpacing: 8
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12

        PlainLabel { text: qsTr("Project"); color: Theme.secondaryText }
        Item {
            implicitHeight: Math.max(projectPicker.implicitHeight, 24)
            Layout.fillWidth: true
            SidebarLoadingRow {
                visible: root.mainViewModel.isLoadingProjects
                text: qsTr("Loading projects...")
                anchors.verticalCenter: parent.verticalCenter
            }
            PlainComboBox {
                id: projectPicker
                objectName: "projectPicker"
                visible: !root.mainViewModel.isLoadingProjects && root.mainViewModel.projects.length > 0
                anchors.left: parent.left
                anchors.right: parent.right
                model: [{ id: "", name: qsTr("Select a project..."), iconUrl: "" }]
                       .concat(root.mainViewModel.projects) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
                textRole: "name"
                valueRole: "id"
                currentIndex: Math.max(0, root.indexIn(model, "id", root.mainViewModel.selectedProjectKey))
                // Only a change is reported: the project chosen again
                // keeps its board and everything loaded for it.
                onActivated: {
                    if (currentValue === root.mainViewModel.selectedProjectKey)
                        return
                    if (currentValue === "")
                        root.mainViewModel.clearProjectSelection()
                    else
                        root.mainViewModel.chooseProject(currentValue)
                }
                Accessible.name: qsTr("Project")
                contentItem: RowLayout {
                    spacing: 6
                    ProjectAvatarView {
                        objectName: "currentProjectAvatar"
                        url: projectPicker.currentIndex >= 0 ? (projectPicker.model[projectPicker.currentIndex].iconUrl ?? "") : ""
                        Layout.leftMargin: 8
                    }
                    PlainLabel {
                        text: projectPicker.displayText
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                delegate: ItemDelegate {
                    id: projectEntry
                    required property var modelData
                    required property int index
                    width: projectPicker.width
                    text: modelData.name
                    highlighted: projectPicker.highlightedIndex === index
                    contentItem: RowLayout {
                        spacing: 6
                        ProjectAvatarView {
                            objectName: "projectAvatar_" + (projectEntry.modelData.id ?? "")
                            url: projectEntry.modelData.iconUrl ?? ""
                        }
                        PlainLabel {
                            objectName: "projectEntryText"
                            text: projectEntry.text
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }
            RowLayout {
                objectName: "projectsError"
                visible: !root.mainViewModel.isLoadingProjects && root.mainViewModel.hasProjectsError
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                PlainLabel { text: qsTr("Couldn't load projects"); color: Theme.secondaryText; Layout.fillWidth: true }
                Button {
                    objectName: "retryProjectsButton"
                    text: qsTr("Retry")
                    onClicked: root.mainViewModel.retryProjects()
                }
            }
            PlainLabel {
                visible: !root.mainViewModel.isLoadingProjects && root.mainViewModel.projects.length === 0
                         && !root.mainViewModel.hasProjectsError
                text: qsTr("No projects available")
                color: Theme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        PlainLabel { visible: root.hasProject; text: qsTr("Board"); color: Theme.secondaryText }
        Item {
            visible: root.hasProject
            implicitHeight: Math.max(boardPicker.implicitHeight, 24)
            Layout.fillWidth: true
            SidebarLoadingRow {
                visible: root.mainViewModel.isLoadingBoards
                text: qsTr("Loading boards...")
                anchors.verticalCenter: parent.verticalCenter
            }
            RowLayout {
                objectName: "fallbackBoard"
                visible: !root.mainViewModel.isLoadingBoards && root.mainViewModel.isFallbackBoardList
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                SvgIcon { name: "rectangle.3.group"; color: Theme.secondaryText; implicitWidth: 14; implicitHeight: 14 }
                PlainLabel {
                    text: root.mainViewModel.boards.length > 0 ? root.mainViewModel.boards[0].name : ""
                    color: Theme.secondaryText
                }
            }
            PlainComboBox {
                id: boardPicker
                objectName: "boardPicker"
                visible: !root.mainViewModel.isLoadingBoards && !root.mainViewModel.isFallbackBoardList
                         && root.mainViewModel.boards.length > 0
                anchors.left: parent.left
                anchors.right: parent.right
                // The boards' ids come as text; "" for "Select a board...".
                model: [{ id: "", name: qsTr("Select a board..."), detail: "" }]
                       .concat(root.mainViewModel.boards) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
                textRole: "name"
                valueRole: "id"
                readonly property string selectedId: root.mainViewModel.selectedBoardId
                currentIndex: Math.max(0, root.indexIn(model, "id", selectedId))
                // Only a change is reported: the board chosen again
                // stays as it is, with its selected issue and panel.
                // "Select a board..." leaves no board chosen.
                onActivated: {
                    if (currentValue === "")
                        root.mainViewModel.clearBoardSelection()
                    else if (currentValue !== boardPicker.selectedId)
                        root.mainViewModel.chooseBoard(Number(currentValue))
                }
                delegate: ItemDelegate {
                    id: boardEntry
                    required property var modelData
                    required property int index
                    width: boardPicker.width
                    text: modelData.name
                    highlighted: boardPicker.highlightedIndex === index
                    contentItem: RowLayout {
                        spacing: 6
                        SvgIcon {
                            visible: boardEntry.index > 0
                            name: root.boardSymbol(boardEntry.modelData.detail)
                            color: Theme.secondaryText
                            implicitWidth: 14
                            implicitHeight: 14
                        }
                        PlainLabel { text: boardEntry.text; elide: Text.ElideRight; Layout.fillWidth: true }
                    }
                }
                Accessible.name: qsTr("Board")
            }
            RowLayout {
                objectName: "boardsError"
                visible: !root.mainViewModel.isLoadingBoards && root.mainViewModel.hasBoardsError
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                PlainLabel { text: qsTr("Couldn't load boards"); color: Theme.secondaryText; Layout.fillWidth: true }
                Button {
                    objectName: "retryBoardsButton"
                    text: qsTr("Retry")
                    onClicked: root.mainViewModel.retryBoards()
                }
            }
            PlainLabel {
                visible: !root.mainViewModel.isLoadingBoards && root.mainViewModel.boards.length === 0
                         && !root.mainViewModel.hasBoardsError
                text: qsTr("No boards for this project")
                color: Theme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    ReleaseSectionView {
        visible: root.hasProject
        releases: root.mainViewModel.releases
        expanded: root.preferences.releaseSectionExpanded
        onToggled: root.preferences.releaseSectionExpanded = !root.preferences.releaseSectionExpanded
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        // The rows keep the gap the list keeps between them.
        Layout.bottomMargin: root.rowsFollow ? root.rowGap : 0
    }
}
