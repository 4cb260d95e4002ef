import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A scrolling settings form: its sections stacked with the standard margins.
ScrollView {
    id: form

    default property alias sections: column.data

    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        id: column
        width: form.availableWidth - 32
        x: 16
        y: 16
        spacing: 18
    }
    // Room under the last section.
    Item { implicitHeight: 16 }
}
