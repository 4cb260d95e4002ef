#include "RetryStepText.h"

#include "api/ChangeRetryPolicy.h"

#include <QLoggingCategory>
#include <QTest>

// A change sent once goes once more only after a 429 (when the site is
// ready) and after a 401 (with a renewed token); each at most once.
class tst_ChangeRetryPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void steps_data();
    void steps();
};

void tst_ChangeRetryPolicy::initTestCase()
{
    // The policy logs its resend; the client's tests read that line.
    QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.networking.info=false"));
}

void tst_ChangeRetryPolicy::steps_data()
{
    QTest::addColumn<bool>("judgesToken");     // false: the agile API
    QTest::addColumn<QStringList>("failures"); // see RetryStepText::error
    QTest::addColumn<QStringList>("tokens");   // what each renewal gives ("A" is the token first sent)
    QTest::addColumn<QStringList>("steps");    // see RetryStepText::of

    const QStringList none;
    for (const char *final : {"503", "drop", "refused", "unknown", "404", "400", "token", "garbage"})
        QTest::addRow("%s stands", final) << true << QStringList{final} << none << QStringList{"give up"};
    QTest::newRow("one wait for a rate limit") << true << QStringList{"429", "429"} << none
                                               << QStringList{"resend 2000 held", "give up"};
    QTest::newRow("Retry-After") << true << QStringList{"429=30"} << none << QStringList{"resend 30000 held"};
    QTest::newRow("Retry-After bounded") << true << QStringList{"429=1e9"} << none
                                         << QStringList{"resend 120000 held"};
    QTest::newRow("Retry-After negative") << true << QStringList{"429=-5"} << none << QStringList{"resend 0 held"};

    QTest::newRow("401 twice ends the session") << true << QStringList{"401", "401"} << QStringList{"B"}
                                                << QStringList{"renew 0", "end session"};
    QTest::newRow("401 twice with the same token") << true << QStringList{"401", "401"} << QStringList{"A"}
                                                   << QStringList{"renew 0", "end session"};
    QTest::newRow("agile API refuses a renewed token") << false << QStringList{"401", "401"} << QStringList{"B"}
                                                       << QStringList{"renew 0", "agile refused"};
    QTest::newRow("agile API refuses the same token again")
        << false << QStringList{"401", "401"} << QStringList{"A"} << QStringList{"renew 0", "end session"};
    QTest::newRow("a wait, then a renewal") << true << QStringList{"429", "401", "401"} << QStringList{"B"}
                                            << QStringList{"resend 2000 held", "renew 0", "end session"};
    QTest::newRow("a renewal, then a wait") << true << QStringList{"401", "429", "429"} << QStringList{"B"}
                                            << QStringList{"renew 0", "resend 2000 held", "give up"};
    QTest::newRow("a renewal, then a server error") << true << QStringList{"401", "503"} << QStringList{"B"}
                                                    << QStringList{"renew 0", "give up"};
}

void tst_ChangeRetryPolicy::steps()
{
    QFETCH(bool, judgesToken);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, steps);

    ChangeRetryPolicy policy(judgesToken);
    QByteArray authorization = "Bearer A";
    QStringList taken;
    for (const QString &failure : failures) {
        const RetryStep step = policy.afterFailure(RetryStepText::error(failure), authorization);
        taken.append(RetryStepText::of(step));
        if (step.action == RetryStep::Action::RenewTokenAndResend && !tokens.isEmpty())
            authorization = "Bearer " + tokens.takeFirst().toUtf8();
    }
    QCOMPARE(taken, steps);
}

QTEST_GUILESS_MAIN(tst_ChangeRetryPolicy)
#include "tst_ChangeRetryPolicy.moc"
