#pragma once

#include <QObject>
#include <QStringList>

// The one preference the Card Appearance tab's field list edits: the ids of
// the additional fields cards show, in card order. The app hands in an
// adapter over its settings; tests a plain in-memory one.
class CardFieldPreferences : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CardFieldPreferences() override = default;

    virtual QStringList cardExtraFieldIds() const = 0;
    // Each assignment is written, an unchanged list included.
    virtual void setCardExtraFieldIds(const QStringList &ids) = 0;

signals:
    void cardExtraFieldIdsChanged();
};
