#pragma once

#include "richtext/MentionSuggestionViewModel.h"

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The mention panel of one editor: a borderless list that hangs 4 pixels
// below the caret (or stands 4 above it, where the window has no room
// below), outside the page, without taking the keyboard. Positions are in
// the web view's coordinates (y grows downwards).
class MentionSuggestionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor's coordinator")
    Q_PROPERTY(MentionSuggestionViewModel *viewModel READ viewModel CONSTANT)
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY panelChanged)
    Q_PROPERTY(qreal panelX READ panelX NOTIFY panelChanged)
    Q_PROPERTY(qreal panelY READ panelY NOTIFY panelChanged)
    Q_PROPERTY(qreal panelAboveY READ panelAboveY NOTIFY panelChanged)
    Q_PROPERTY(qreal panelWidth READ panelWidth CONSTANT)
    Q_PROPERTY(qreal panelHeight READ panelHeight NOTIFY panelChanged)
public:
    explicit MentionSuggestionController(QObject *parent = nullptr);

    MentionSuggestionViewModel *viewModel() { return &m_viewModel; }

    // Fills the list and shows the panel below `caretBottom`, the bottom of
    // the caret's rectangle, `caretHeight` high.
    void show(QList<UserValue> items, int selectedIndex, std::function<void(int)> commit, QPointF caretBottom,
              qreal caretHeight = 18);
    // Takes the panel off the screen; its content stays for the next show.
    void hide();
    // Whether the panel was ever shown (its window exists).
    bool hasPanel() const noexcept { return m_hasPanel; }

    bool panelVisible() const noexcept { return m_visible; }
    qreal panelX() const noexcept { return m_x; }
    qreal panelY() const noexcept { return m_y; }
    // Where the panel's top goes when it stands above the caret.
    qreal panelAboveY() const noexcept { return m_aboveY; }
    static constexpr qreal panelWidth() { return 240; }
    qreal panelHeight() const noexcept { return m_height; }

    // 34 pixels a row and 8 more, at least 42 and at most 220.
    static qreal heightFor(qsizetype itemCount);

signals:
    void panelChanged();

private:
    MentionSuggestionViewModel m_viewModel;
    bool m_hasPanel = false;
    bool m_visible = false;
    qreal m_x = 0;
    qreal m_y = 0;
    qreal m_aboveY = 0;
    qreal m_height = 42;
};
