#pragma once

#include "api/APIError.h"
#include "api/RetryStep.h"

#include <QByteArray>

// When a change sent once (an edit, a transition, a rank, a delete, an
// upload) goes once more. Two answers mean the site carried nothing out,
// and each lets the change go again once:
// - a 429: after the pause its Retry-After asks for (else 2 s; at most
//   RetryPolicy::maxRetryPause), every other request of the client held
//   back meanwhile; limited again, the 429 stands;
// - a 401: after the token provider renewed the token; refused again, the
//   provider is told (it ends the session) and the 401 stands, unless the
//   agile API refused another token than the first: that says nothing of
//   the session.
// Everything else stands as it is. One policy per change; sends nothing.
class ChangeRetryPolicy
{
public:
    // `judgesToken`: see JiraRequest::judgesToken.
    explicit ChangeRetryPolicy(bool judgesToken = true);

    // The next step after a send with the Authorization header
    // `authorization` failed with `error`. Logs the resend after a 429.
    RetryStep afterFailure(const APIError &error, const QByteArray &authorization);

private:
    bool m_judgesToken;
    bool m_waited = false;
    bool m_renewed = false;
    QByteArray m_firstRejected;
};
