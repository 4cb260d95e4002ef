import QtQuick
import QtQuick.Controls

// A spinner for a wait that may be short: it appears only once the wait has
// lasted `delay` ms. A quick load ends before it shows, so nothing flickers,
// and no frames are drawn for it while the work it waits for still runs
// (every frame redraws the whole window, which is costly where the window is
// drawn in software). It keeps its place in a layout while it is not shown.
Item {
    id: root

    // Whether the wait is on; typically `visible` of what shows the wait.
    property bool active: false
    property int delay: 400
    // The wait has lasted the delay: the spinner shows and turns.
    readonly property bool shown: spinner.running

    implicitWidth: spinner.implicitWidth
    implicitHeight: spinner.implicitHeight

    LastingWait {
        id: wait
        active: root.active
        delay: root.delay
    }

    BusyIndicator {
        id: spinner
        anchors.fill: parent
        running: wait.lasted
        // The style turns its content while the content is visible, running
        // or not; hidden, it neither turns nor asks for frames.
        visible: running
    }
}
