import QtQml

// Which popover of the create form is open, and the parent filter text.
// At most one user popover is open at a time (by field id); the parent rows
// share one flag and one filter, which lives as long as the sheet.
QtObject {
    property bool showAssigneePopover: false
    property string openUserFieldId: ""
    property bool showParentPicker: false
    property string parentFilter: ""
}
