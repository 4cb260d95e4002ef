pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The modal window in which one issue is created in the chosen project:
// "Cancel" and "Create" above the form, and under them the message of a
// failure. Loads the issue types when shown,
// closes itself after a successful create and reports every closing through
// `dismissed` (the main window then drops the view model). Esc closes it as
// Cancel does; with anything typed in the form, both ask first, and so does
// closing the window.
Window {
    id: sheet
    objectName: "createIssueSheet"

    required property CreateIssueViewModel viewModel
    // Where the description editor gets a loaded page from (null: it loads its own).
    required property EditorPagePool editorPages

    signal dismissed()

    title: qsTr("Create Issue")
    width: 600
    height: 700
    minimumWidth: 600
    minimumHeight: 700
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: Theme.windowBackground

    // The form may go without asking: created, or its loss confirmed.
    property bool mayDiscard: false

    function dismiss() {
        sheet.close()
    }

    Component.onCompleted: sheet.viewModel.startLoadIssueTypes()
    // Not while the issue is being created: the window stays until it ends.
    onClosing: close => {
        close.accepted = !sheet.viewModel.isSubmitting
        if (close.accepted && !sheet.mayDiscard && sheet.viewModel.hasTypedForm()) {
            close.accepted = false
            discardConfirmation.ensure().ask()
        }
        if (close.accepted)
            sheet.dismissed()
    }

    ToolTipsGiveWay {}

    // A pop-up (a picker, a menu, a date grid) that closes with the keyboard
    // in it hands the keyboard to the window itself, where no control of the
    // form hears a key and Esc would do nothing: it goes back to the control
    // that had it before the pop-up opened (its button), or to the form.
    property Item keyboardBeforePopup: null
    function inPopup(item: Item): bool {
        for (let at = item; at; at = at.parent) {
            if (at === keyboardHolder.Overlay.overlay)
                return true
        }
        return false
    }
    function giveKeyboardBack() {
        if (sheet.activeFocusItem !== sheet.contentItem)
            return
        const before = sheet.keyboardBeforePopup
        if (before && before.visible && before.enabled && before.Window.window === sheet)
            before.forceActiveFocus(Qt.PopupFocusReason)
        else
            keyboardHolder.forceActiveFocus(Qt.PopupFocusReason)
    }
    onActiveFocusItemChanged: {
        // Nothing has the keyboard while the sheet is not the active window.
        const item = sheet.activeFocusItem
        if (item === sheet.contentItem)
            Qt.callLater(sheet.giveKeyboardBack)
        else if (item !== null && !sheet.inPopup(item))
            sheet.keyboardBeforePopup = item
    }

    Connections {
        target: sheet.viewModel
        function onSubmitFinished(created: bool) {
            if (created) {
                sheet.mayDiscard = true
                sheet.dismiss()
            }
        }
    }

    DeferredLoader {
        id: discardConfirmation
        file: Qt.resolvedUrl("DiscardFormConfirmation.qml")
    }
    Connections {
        target: discardConfirmation.item
        function onDiscardChosen() {
            sheet.mayDiscard = true
            sheet.dismiss()
        }
    }

    ColumnLayout {
        id: keyboardHolder
        anchors.fill: parent
        spacing: 0
        // Holds the keyboard while no control of the form does, so that Esc
        // reaches it from anywhere in the form. An open pop-up (a picker, a
        // menu) takes Esc itself.
        focus: true
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            if (!sheet.viewModel.isSubmitting)
                sheet.dismiss()
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: toolbar.implicitHeight + 16
            color: Theme.surface

            RowLayout {
                id: toolbar
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Button {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    enabled: !sheet.viewModel.isSubmitting
                    onClicked: sheet.dismiss()
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Create Issue")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                Button {
                    objectName: "createButton"
                    text: qsTr("Create")
                    highlighted: true
                    enabled: sheet.viewModel.canCreate
                    onClicked: sheet.viewModel.startSubmit()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        // A failure shows right under Create, where the user just clicked,
        // however far down the form is scrolled; a failed load with Retry.
        RowLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 12
            visible: sheet.viewModel.error !== ""
            spacing: 8
            Label {
                objectName: "formError"
                Layout.fillWidth: true
                visible: sheet.viewModel.error !== ""
                text: sheet.viewModel.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
                padding: 8
                leftPadding: 12
                rightPadding: 0
            }
            Button {
                objectName: "retryLoadButton"
                visible: sheet.viewModel.canRetryLoad
                text: qsTr("Retry")
                onClicked: sheet.viewModel.retryLoad()
            }
        }

        CreateIssueForm {
            objectName: "createIssueForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: sheet.viewModel
            editorPages: sheet.editorPages
        }
    }
}
