#include "api/ChangeRetryPolicy.h"

#include "api/ApiLogging.h"
#include "api/RetryPolicy.h"

ChangeRetryPolicy::ChangeRetryPolicy(bool judgesToken) : m_judgesToken(judgesToken) {}

RetryStep ChangeRetryPolicy::afterFailure(const APIError &error, const QByteArray &authorization)
{
    RetryStep step;
    switch (error.kind()) {
    case APIError::Kind::RateLimited:
        if (m_waited)
            return step;
        // Nothing was done: the change goes once more when the site is ready.
        m_waited = true;
        step.action = RetryStep::Action::Resend;
        step.pause = RetryPolicy::boundedPause(RetryPolicy::retryDelaySeconds(error, 0, true).value_or(0.0));
        step.holdsOthersBack = true;
        qCInfo(lcNetworking, "Rate limited, sending the change again after %f seconds",
               double(step.pause.count()) / 1000.0);
        return step;
    case APIError::Kind::Unauthorized:
        if (m_renewed) {
            // The renewed token refused too: the change is not sent a third
            // time. The agile API's refusal says nothing of the session (see
            // JiraRequest::judgesToken).
            step.action = !m_judgesToken && authorization != m_firstRejected ? RetryStep::Action::AgileRefused
                                                                             : RetryStep::Action::EndSession;
            step.renewedBefore = true;
            return step;
        }
        m_firstRejected = authorization;
        m_renewed = true;
        step.action = RetryStep::Action::RenewTokenAndResend;
        return step;
    default:
        return step;
    }
}
