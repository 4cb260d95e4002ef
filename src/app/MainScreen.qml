import QtQuick
import Tavolin

// The main screen as the content view shows it, on the hub the view
// follows. Made from this file's address, like the other screens, so that
// only the screen shown has its files read.
MainView {
    required property ContentView content

    mainViewModel: content.shownHub
    commands: content.commands
    givesMemoryBack: PerformanceTuning.givesMemoryBack
    readsPanelsAhead: PerformanceTuning.readsPanelsAhead
    onSignOutRequested: content.confirmSignOut()
    onSettingsRequested: content.settingsRequested()
}
