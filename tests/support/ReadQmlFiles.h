#pragma once

#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QSet>
#include <QString>
#include <QUrl>

// The QML files an engine reads, by file name, once it is added to the
// engine with addUrlInterceptor (the type loader's thread asks too).
class ReadQmlFiles : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type == QmlFile) {
            QMutexLocker lock(&m_mutex);
            m_names.insert(url.fileName());
        }
        return url;
    }
    bool contains(const QString &name)
    {
        QMutexLocker lock(&m_mutex);
        return m_names.contains(name);
    }

private:
    QMutex m_mutex;
    QSet<QString> m_names;
};
