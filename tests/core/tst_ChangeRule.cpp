#include "core/ChangeRule.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <optional>

// The change rule every view model's setters follow: an assignment of the
// value held notifies nothing, a new one notifies once; a pointer guarded
// by QPointer takes a plain pointer, and is told apart from one deleted.
class RuledProperties : public QObject
{
    Q_OBJECT

public:
    bool setText(const QString &text) { return assignChanged(this, m_text, text, &RuledProperties::textChanged); }
    bool setOptional(const std::optional<int> &value)
    {
        return assignChanged(this, m_optional, value, &RuledProperties::optionalChanged);
    }
    bool setTarget(QObject *target) { return assignChanged(this, m_target, target, &RuledProperties::targetChanged); }
    const QString &text() const { return m_text; }
    const std::optional<int> &optional() const { return m_optional; }
    QObject *target() const { return m_target; }

signals:
    void textChanged();
    void optionalChanged();
    void targetChanged();

private:
    QString m_text;
    std::optional<int> m_optional;
    QPointer<QObject> m_target;
};

class tst_ChangeRule : public QObject
{
    Q_OBJECT

private slots:
    void equalAssignmentNotifiesNothing()
    {
        RuledProperties properties;
        QSignalSpy text(&properties, &RuledProperties::textChanged);
        QSignalSpy optional(&properties, &RuledProperties::optionalChanged);

        QVERIFY(!properties.setText(QString()));
        QVERIFY(properties.setText(QStringLiteral("a")));
        QVERIFY(!properties.setText(QStringLiteral("a")));
        QCOMPARE(properties.text(), QStringLiteral("a"));
        QCOMPARE(text.count(), 1);

        // Nothing and zero are different values.
        QVERIFY(properties.setOptional(0));
        QVERIFY(!properties.setOptional(0));
        QVERIFY(properties.setOptional(std::nullopt));
        QCOMPARE(properties.optional(), std::nullopt);
        QCOMPARE(optional.count(), 2);
    }

    void guardedPointerTakesAPlainOne()
    {
        RuledProperties properties;
        QSignalSpy target(&properties, &RuledProperties::targetChanged);
        auto *first = new QObject(&properties);
        QVERIFY(properties.setTarget(first));
        QVERIFY(!properties.setTarget(first));
        QCOMPARE(target.count(), 1);

        // Once the object is gone, the member holds null: null again is no change.
        delete first;
        QVERIFY(!properties.target());
        QVERIFY(!properties.setTarget(nullptr));
        QCOMPARE(target.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ChangeRule)
#include "tst_ChangeRule.moc"
