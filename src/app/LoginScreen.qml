import QtQuick
import Tavolin

// The sign-in screen as the content view shows it (made from this file's
// address).
LoginView {
    required property ContentView content

    authManager: content.authManager
    startupError: content.appState.startupError
}
