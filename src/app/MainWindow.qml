import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "Tavolin"
    width: 1200
    height: 800
    visible: true
}
