/*
 * Feeds a RetryPolicy scripted failures and compares the decision after each one, written as a
 * short text, with the expected list. A row of steps_data() is the life of one request. steps()
 * makes a single policy for it, passes the failures in order, and reports a renewed token back
 * before the next failure, because later decisions depend on it. RetryStepText turns failure words
 * into errors and steps into the compared texts. No request is sent and no pause is waited for:
 * the pauses are only numbers here.
 */
#include "RetryStepText.h"

#include "api/RetryPolicy.h"

#include <QLoggingCategory>
#include <QTest>

// The retry routine's decisions for one request, failure after failure: the
// pause, the shared budget of three resends, what a write may retry, and the
// token renewal after a 401.
class tst_RetryPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void steps_data();
    void steps();
};

// Qt Test runs this once before the first row, so the filter covers them all.
void tst_RetryPolicy::initTestCase()
{
    // The policy logs each resend; the client's tests read those lines.
    QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.networking.info=false"));
}

void tst_RetryPolicy::steps_data()
{
    QTest::addColumn<bool>("resendable");      // false: a write that must not repeat
    QTest::addColumn<bool>("judgesToken");     // false: the agile API
    QTest::addColumn<int>("attempt");          // resends made before
    QTest::addColumn<QStringList>("failures"); // see RetryStepText::error
    QTest::addColumn<QStringList>("tokens");   // what each renewal gives ("A" is the token first sent)
    QTest::addColumn<QStringList>("steps");    // see RetryStepText::of

    // For rows that hand over no token; with an empty list steps() skips the renewal report.
    const QStringList none;
    // The pause grows by 1000 ms with each resend made: 1000, 2000, 3000. The fourth failure finds
    // the budget spent.
    QTest::newRow("server errors use up the budget")
        << true << true << 0 << QStringList{"503", "503", "503", "503"} << none
        << QStringList{"resend 1000", "resend 2000", "resend 3000", "give up"};
    QTest::newRow("network failures alike")
        << true << true << 0 << QStringList{"drop", "refused", "drop", "drop"} << none
        << QStringList{"resend 1000", "resend 2000", "resend 3000", "give up"};
    // A rate limit that names no wait grows in steps of 2000 ms, double the schedule of a server
    // error.
    QTest::newRow("rate limits hold the others back")
        << true << true << 0 << QStringList{"429", "429", "429", "429"} << none
        << QStringList{"resend 2000 held", "resend 4000 held", "resend 6000 held", "give up"};
    // The 30 is in seconds, the step in milliseconds. The 503 pauses 2000, not 1000, because the
    // Retry-After resend counted as the first; the last 429 is the third resend, so 6000.
    QTest::newRow("Retry-After, then the schedule by attempt")
        << true << true << 0 << QStringList{"429=30", "503", "429"} << none
        << QStringList{"resend 30000 held", "resend 2000", "resend 6000 held"};
    // Seconds are cut to the range 0 to 120: 1e9 becomes 120000 ms and -5 becomes 0, while 0.25 is
    // kept as 250. Even a pause of 0 stays a held one.
    QTest::newRow("Retry-After bounded") << true << true << 0 << QStringList{"429=1e9", "429=-5", "429=0.25"} << none
                                         << QStringList{"resend 120000 held", "resend 0 held", "resend 250 held"};
    // The third resend pauses 1000 rather than 3000, so this kind does not follow the growing
    // schedule. The 401 then gives up without a renewal, as three resends are spent.
    QTest::newRow("one budget for all kinds")
        << true << true << 0 << QStringList{"503", "429", "token", "401"} << none
        << QStringList{"resend 1000", "resend 4000 held", "resend 1000", "give up"};
    // Two resends were made before this policy existed, so its first failure already gets the
    // third pause.
    QTest::newRow("a later attempt has less left")
        << true << true << 2 << QStringList{"503", "503"} << none << QStringList{"resend 3000", "give up"};
    QTest::newRow("an attempt past the limit") << true << true << 3 << QStringList{"429"} << none
                                               << QStringList{"give up"};
    for (const char *final : {"404", "400", "garbage", "unknown"})
        QTest::addRow("%s is final", final) << true << true << 0 << QStringList{final} << none
                                            << QStringList{"give up"};
    // Two resends are left when the 404 arrives; the kind of failure ends the request, not the
    // budget.
    QTest::newRow("after a resend, a final failure stands")
        << true << true << 0 << QStringList{"503", "404"} << none << QStringList{"resend 1000", "give up"};

    // A write the server may have carried out goes again only when it
    // cannot have reached it.
    QTest::newRow("write, server error") << false << true << 0 << QStringList{"503"} << none
                                         << QStringList{"give up"};
    QTest::newRow("write, cut after sending") << false << true << 0 << QStringList{"drop"} << none
                                              << QStringList{"give up"};
    QTest::newRow("write, outcome unknown") << false << true << 0 << QStringList{"unknown"} << none
                                            << QStringList{"give up"};
    QTest::newRow("write, refused before sending")
        << false << true << 0 << QStringList{"refused", "refused", "refused", "refused"} << none
        << QStringList{"resend 1000", "resend 2000", "resend 3000", "give up"};
    // A 429 is resent even for a write. The second names 1 second, which replaces the scheduled
    // 4000 ms.
    QTest::newRow("write, rate limited") << false << true << 0 << QStringList{"429", "429=1"} << none
                                         << QStringList{"resend 2000 held", "resend 1000 held"};
    QTest::newRow("write, 401") << false << true << 0 << QStringList{"401"} << QStringList{"B"}
                                << QStringList{"renew 1000"};

    // A 401: the token provider says which token to resend with, and
    // learns whether the request was resent after a 401 before.
    QTest::newRow("401 each time, same token")
        << true << true << 0 << QStringList{"401", "401", "401", "401"} << QStringList{"A", "A", "A"}
        << QStringList{"renew 1000", "renew again 1000", "renew again 1000", "give up"};
    // With judgesToken true, a refusal of the new token leads to one more renewal, marked "again"
    // from the second on.
    QTest::newRow("platform API refuses a renewed token")
        << true << true << 0 << QStringList{"401", "401"} << QStringList{"B", "C"}
        << QStringList{"renew 1000", "renew again 1000"};
    // The token did change from A to B and was still refused, so a further renewal is not tried.
    QTest::newRow("agile API refuses a renewed token")
        << true << false << 0 << QStringList{"401", "401"} << QStringList{"B"}
        << QStringList{"renew 1000", "agile refused"};
    // The provider gave A back, so no new token has been judged yet and another renewal is asked
    // for.
    QTest::newRow("agile API refuses the same token again")
        << true << false << 0 << QStringList{"401", "401"} << QStringList{"A"}
        << QStringList{"renew 1000", "renew again 1000"};
    QTest::newRow("agile API, a later renewal that changes the token")
        << true << false << 0 << QStringList{"401", "401", "401"} << QStringList{"A", "B"}
        << QStringList{"renew 1000", "renew again 1000", "agile refused"};
    // The policy remembers the changed token across the 429 between the two refusals. That 429
    // pauses 4000 because the renewal's resend counts as the first.
    QTest::newRow("agile API, a rate limit between the refusals")
        << true << false << 0 << QStringList{"401", "429", "401"} << QStringList{"B"}
        << QStringList{"renew 1000", "resend 4000 held", "agile refused"};
    // The renewal uses the third and last resend. The spent budget then wins over the agile
    // verdict that the same failures get from attempt 0.
    QTest::newRow("agile API, the last attempt gives up instead")
        << true << false << 2 << QStringList{"401", "401"} << QStringList{"B"}
        << QStringList{"renew 1000", "give up"};
}

void tst_RetryPolicy::steps()
{
    QFETCH(bool, resendable);
    QFETCH(bool, judgesToken);
    QFETCH(int, attempt);
    QFETCH(QStringList, failures);
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, steps);

    // One policy serves the whole row, since it carries the count of resends and the token history
    // from failure to failure.
    RetryPolicy policy(resendable, judgesToken, attempt);
    QByteArray authorization = "Bearer A";
    QStringList taken;
    for (const QString &failure : failures) {
        const RetryStep step = policy.afterFailure(RetryStepText::error(failure));
        taken.append(RetryStepText::of(step));
        // The token the provider gives after a refusal ("A": the same one).
        if (step.action == RetryStep::Action::RenewTokenAndResend && !tokens.isEmpty()) {
            const QByteArray renewed = "Bearer " + tokens.takeFirst().toUtf8();
            policy.tokenRenewed(authorization, renewed);
            // The next report must name the token now in use as the old one: for tokens B, C the
            // policy hears A to B, then B to C.
            authorization = renewed;
        }
    }
    QCOMPARE(taken, steps);
}

QTEST_GUILESS_MAIN(tst_RetryPolicy)
#include "tst_RetryPolicy.moc"
