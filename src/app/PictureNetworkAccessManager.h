#pragma once

#include <QNetworkAccessManager>

// The access manager that PictureNetworkAccessManagerFactory hands to QML.
class PictureNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    PictureNetworkAccessManager(bool allowLoopbackHttp, QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    bool m_allowLoopbackHttp;
};
