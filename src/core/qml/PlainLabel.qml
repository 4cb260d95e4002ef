import QtQuick
import QtQuick.Controls

// A label for text that comes from a server or a user: always shown as
// typed, never read as markup.
Label {
    textFormat: Text.PlainText
}
