pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The head of the sidebar's release section: a picker of the project's
// active versions and the chosen version's progress and due date. Its issues,
// grouped by the board's columns, are the rows of the sidebar's list below
// it (ReleaseRowDelegate), made only as they scroll into sight: a release
// holds hundreds of issues.
ColumnLayout {
    id: root
    objectName: "releaseSection"

    required property ReleaseViewModel releases
    required property bool expanded
    signal toggled()

    spacing: 4

    SidebarSectionHeader {
        title: qsTr("Release")
        expanded: root.expanded
        onToggled: root.toggled()
        Layout.fillWidth: true
    }

    ColumnLayout {
        visible: root.expanded
        spacing: 4
        Layout.fillWidth: true

        SidebarLoadingRow {
            visible: !root.releases.hasVersions && root.releases.isLoadingVersions
            text: qsTr("Loading releases...")
        }
        RowLayout {
            objectName: "versionsError"
            visible: !root.releases.hasVersions && !root.releases.isLoadingVersions && root.releases.hasVersionsError
            Layout.fillWidth: true
            PlainLabel { text: qsTr("Couldn't load releases"); color: Theme.secondaryText; Layout.fillWidth: true }
            Button { text: qsTr("Retry"); onClicked: root.releases.startRetry() }
        }
        PlainLabel {
            objectName: "noReleases"
            visible: !root.releases.hasVersions && !root.releases.isLoadingVersions && !root.releases.hasVersionsError
            text: qsTr("No active releases in this project")
            color: Theme.secondaryText
        }

        PlainComboBox {
            id: versionPicker
            objectName: "versionPicker"
            visible: root.releases.hasVersions
            model: root.releases.versions
            textRole: "label"
            valueRole: "id"
            currentIndex: {
                const entries = root.releases.versions
                for (let i = 0; i < entries.length; ++i) {
                    if (entries[i].id === root.releases.selectedVersionId)
                        return i
                }
                return -1
            }
            onActivated: root.releases.chooseVersion(currentValue)
            Layout.fillWidth: true
            Accessible.name: qsTr("Release")
            contentItem: RowLayout {
                spacing: 6
                SvgIcon {
                    objectName: "versionTagIcon"
                    name: "tag"
                    color: Theme.secondaryText
                    Layout.leftMargin: 8
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                }
                VersionNameAndDate {
                    objectName: "versionPickerText"
                    readonly property bool shows: versionPicker.currentIndex >= 0 && versionPicker.currentIndex < root.releases.versions.length
                    versionName: shows ? root.releases.versions[versionPicker.currentIndex].name : ""
                    releaseDate: shows ? root.releases.versions[versionPicker.currentIndex].date : ""
                    Layout.fillWidth: true
                }
            }
            delegate: ItemDelegate {
                id: versionEntry
                required property releaseVersionEntry modelData
                required property int index
                width: versionPicker.width
                text: modelData.label
                highlighted: versionPicker.highlightedIndex === index
                contentItem: RowLayout {
                    spacing: 6
                    SvgIcon {
                        name: "tag"
                        color: Theme.secondaryText
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                    }
                    VersionNameAndDate {
                        objectName: "versionEntryText"
                        versionName: versionEntry.modelData.name
                        releaseDate: versionEntry.modelData.date
                        Layout.fillWidth: true
                    }
                }
            }
        }

        // The chosen version's content.
        ColumnLayout {
            id: chosenVersion
            visible: root.releases.hasVersions
            spacing: 4
            Layout.fillWidth: true

            readonly property int total: root.releases.doneCount + root.releases.inProgressCount + root.releases.toDoCount

            ColumnLayout {
                objectName: "releaseSummary"
                visible: root.releases.isShowingLoadedVersion && (chosenVersion.total > 0 || root.releases.dueText !== "")
                spacing: 6
                Layout.fillWidth: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                ReleaseProgressBar {
                    visible: chosenVersion.total > 0
                    doneCount: root.releases.doneCount
                    inProgressCount: root.releases.inProgressCount
                    toDoCount: root.releases.toDoCount
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 4
                    PlainLabel {
                        visible: chosenVersion.total > 0
                        text: qsTr("%1 of %2 done").arg(root.releases.doneCount).arg(chosenVersion.total)
                        color: Theme.secondaryText
                        font.pixelSize: 11
                    }
                    PlainLabel {
                        visible: chosenVersion.total > 0 && root.releases.dueText !== ""
                        text: qsTr("·")
                        color: Theme.secondaryText
                        font.pixelSize: 11
                    }
                    PlainLabel {
                        objectName: "dueText"
                        visible: root.releases.dueText !== ""
                        text: root.releases.dueText
                        color: root.releases.isOverdue ? Theme.warning : Theme.secondaryText
                        font.pixelSize: 11
                    }
                }
            }

            PlainLabel {
                visible: root.releases.isShowingLoadedVersion && root.releases.issueCount === 0
                text: qsTr("No issues in this release yet.")
                color: Theme.secondaryText
            }
            RowLayout {
                visible: !root.releases.isShowingLoadedVersion && root.releases.hasIssuesError
                Layout.fillWidth: true
                PlainLabel { text: qsTr("Couldn't load issues"); color: Theme.secondaryText; Layout.fillWidth: true }
                Button { text: qsTr("Retry"); onClicked: root.releases.startRetry() }
            }
            Repeater {
                model: !root.releases.isShowingLoadedVersion && !root.releases.hasIssuesError ? 3 : 0
                delegate: Rectangle {
                    required property int index
                    implicitHeight: 14
                    radius: 3
                    color: Theme.separator
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Accessible.ignored: true
                }
            }
        }
    }
}
