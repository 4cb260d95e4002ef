import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A scrolling settings form: its sections stacked with the standard margins.
// The layout is the scroll view's only content child, and the content height
// is given outright (the layout plus 16 points above and below): with a
// second child the scroll view works out no content size and cannot scroll.
ScrollView {
    id: form

    default property alias sections: column.data

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 32
    clip: true

    ColumnLayout {
        id: column
        width: form.availableWidth - 32
        x: 16
        y: 16
        spacing: 18
    }
}
