/*
 * Places the mention panel relative to the caret and passes the list, selection and commit
 * callback to the view model; show and hide announce the geometry and visibility together through
 * panelChanged.
 */
#include "richtext/MentionSuggestionController.h"

#include <algorithm>

MentionSuggestionController::MentionSuggestionController(QObject *parent)
    : QObject(parent)
{
}

qreal MentionSuggestionController::heightFor(qsizetype itemCount)
{
    // Three items give 110, none gives the minimum 42, and seven would give 246 and are held at
    // 220.
    return std::max<qreal>(42, std::min<qreal>(220, 34.0 * qreal(itemCount) + 8));
}

void MentionSuggestionController::show(QList<UserValue> items, int selectedIndex, std::function<void(int)> commit,
                                       QPointF caretBottom, qreal caretHeight)
{
    const qreal height = heightFor(items.size());
    m_viewModel.setItems(std::move(items));
    m_viewModel.setSelectedIndex(selectedIndex);
    m_viewModel.onCommit = std::move(commit);
    m_hasPanel = true;
    m_visible = true;
    m_x = caretBottom.x();
    m_y = caretBottom.y() + 4;
    // With the caret's bottom at 300, a caret height of 18 and a panel of 110, the top is 168.
    m_aboveY = caretBottom.y() - caretHeight - 4 - height;
    m_height = height;
    emit panelChanged();
}

void MentionSuggestionController::hide()
{
    if (!m_hasPanel || !m_visible)
        return;
    m_visible = false;
    emit panelChanged();
}
