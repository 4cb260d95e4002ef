#pragma once

#include "app/AppPreference.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Every preference AppSettings keeps, with its key and its default: the one
// place either is written. AppSettings reads and writes each of them through
// a getter and a setter of the same name, and the adapters that hand them to
// the feature slices fall back on these defaults when the settings are gone.
// A new preference is a line here, its property, getter, setter and signal
// in AppSettings, and a forwarding getter in the adapter of each slice that
// reads it.
//
// A preference that may be unset is a std::optional: QML reads whether one
// is set and the value (the type's empty value while none is), and clearing
// it removes its key from the store. A set of ids is stored
// as a list in no particular order.
namespace AppPreferenceSchema {

// The project and the board the main window opens with.
inline const AppPreference<std::optional<QString>> selectedProjectKey{"selectedProjectKey", std::nullopt,
                                                                      "Selected project"};
inline const AppPreference<std::optional<qint64>> selectedBoardId{"selectedBoardId", std::nullopt, "Selected board"};

// Whole minutes between automatic refreshes, and whether they happen.
inline const AppPreference<qint64> autoRefreshInterval{"autoRefreshInterval", 5, nullptr};
inline const AppPreference<bool> autoRefreshEnabled{"autoRefreshEnabled", true, nullptr};

// The ids of the additional fields cards show, in card order.
inline const AppPreference<QStringList> cardExtraFieldIds{"cardConfig.customFieldIds", QStringList(), nullptr};

// The board's column names in the user's order; empty keeps the board's own.
inline const AppPreference<QStringList> columnOrder{"board.columnOrder", QStringList(), nullptr};
inline const AppPreference<double> fontSizeScale{"board.fontSizeScale", 1.0, nullptr};
// Days after which resolved issues leave the board; 0 or less keeps them.
inline const AppPreference<qint64> doneColumnExpirationDays{"board.doneColumnExpirationDays", 0, nullptr};

inline const AppPreference<bool> sidebarVisible{"ui.sidebarVisible", true, nullptr};
inline const AppPreference<bool> boardSectionExpanded{"ui.sidebar.boardExpanded", true, nullptr};
inline const AppPreference<bool> releaseSectionExpanded{"ui.sidebar.releaseExpanded", true, nullptr};
// Points.
inline const AppPreference<double> detailPanelWidth{"ui.detailPanelWidth", 520.0, nullptr};

// What the board's filters hide.
inline const AppPreference<QSet<QString>> hiddenIssueTypeIds{"filter.hiddenIssueTypeIds", QSet<QString>(), nullptr};
inline const AppPreference<QSet<QString>> hiddenStatusIds{"filter.hiddenStatusIds", QSet<QString>(), nullptr};

} // namespace AppPreferenceSchema
