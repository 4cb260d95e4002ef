#pragma once

// Every preference AppSettings keeps, described once, one row each:
//
//   X(shape, type, name, Name, key, default, logged as)
//
// `name` names the property, its getter, its NOTIFY signal (`nameChanged`)
// and its key constant (`AppSettings::nameKey`); `Name` its setter
// (`setName`). `key` is the key of the preferences store, exactly as users'
// files hold it, and `default` the value while none of the right kind is
// stored. A row that names what it is logged as writes a debug line for
// each assignment ("Selected board: 7").
//
// The shape says how QML sees the value:
//   Plain     the value itself;
//   Optional  std::optional<type>; QML reads `hasName` (whether one is set)
//             and `name`, the type's empty value ("", 0) while none is, and
//             calls `clearName()` for none. Clearing removes the key from
//             the store;
//   Set       QSet<type>, a sorted list for QML (`nameList`).
//
// AppSettings makes its properties, getters, setters, signals, members and
// its reading of the store from these rows; the card's switches come from
// the rows of CardFieldDescriptions in the same way.
#define TAVOLIN_APP_PREFERENCES(X)                                                                 \
    X(Optional, QString, selectedProjectKey, SelectedProjectKey, "selectedProjectKey",             \
      std::nullopt, "Selected project")                                                            \
    X(Optional, qint64, selectedBoardId, SelectedBoardId, "selectedBoardId", std::nullopt,         \
      "Selected board")                                                                            \
    X(Plain, qint64, autoRefreshInterval, AutoRefreshInterval, "autoRefreshInterval", 5, nullptr)  \
    X(Plain, bool, autoRefreshEnabled, AutoRefreshEnabled, "autoRefreshEnabled", true, nullptr)    \
    X(Plain, QStringList, cardExtraFieldIds, CardExtraFieldIds, "cardConfig.customFieldIds",       \
      QStringList(), nullptr)                                                                      \
    X(Plain, QStringList, columnOrder, ColumnOrder, "board.columnOrder", QStringList(), nullptr)   \
    X(Plain, double, fontSizeScale, FontSizeScale, "board.fontSizeScale", 1.0, nullptr)            \
    X(Plain, qint64, doneColumnExpirationDays, DoneColumnExpirationDays,                           \
      "board.doneColumnExpirationDays", 0, nullptr)                                                \
    X(Plain, bool, sidebarVisible, SidebarVisible, "ui.sidebarVisible", true, nullptr)             \
    X(Plain, bool, boardSectionExpanded, BoardSectionExpanded, "ui.sidebar.boardExpanded", true,   \
      nullptr)                                                                                     \
    X(Plain, bool, releaseSectionExpanded, ReleaseSectionExpanded, "ui.sidebar.releaseExpanded",   \
      true, nullptr)                                                                               \
    X(Plain, double, detailPanelWidth, DetailPanelWidth, "ui.detailPanelWidth", 520.0, nullptr)    \
    X(Set, QString, hiddenIssueTypeIds, HiddenIssueTypeIds, "filter.hiddenIssueTypeIds",           \
      QSet<QString>(), nullptr)                                                                    \
    X(Set, QString, hiddenStatusIds, HiddenStatusIds, "filter.hiddenStatusIds", QSet<QString>(),   \
      nullptr)
