#include "core/FileMimeType.h"

#include <QList>
#include <QMimeDatabase>
#include <QPair>
#include <QStringList>

std::optional<QString> FileMimeType::of(const QString &fileName)
{
    const QString name = fileName.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (extension.isEmpty())
        return std::nullopt;

    // The database is safe to share between threads; files are read on workers.
    static const QMimeDatabase database;
    for (const QString &candidate : {name, QStringLiteral("x.") + extension}) {
        const QMimeType type = database.mimeTypeForFile(candidate, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault())
            return type.name();
    }

    static const QList<QPair<QStringList, QString>> table = {
        {{QStringLiteral("jpg"), QStringLiteral("jpeg")}, QStringLiteral("image/jpeg")},
        {{QStringLiteral("png")}, QStringLiteral("image/png")},
        {{QStringLiteral("gif")}, QStringLiteral("image/gif")},
        {{QStringLiteral("pdf")}, QStringLiteral("application/pdf")},
        {{QStringLiteral("txt")}, QStringLiteral("text/plain")},
        {{QStringLiteral("json")}, QStringLiteral("application/json")},
        {{QStringLiteral("xml")}, QStringLiteral("application/xml")},
        {{QStringLiteral("zip")}, QStringLiteral("application/zip")},
        {{QStringLiteral("doc")}, QStringLiteral("application/msword")},
        {{QStringLiteral("docx")},
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {{QStringLiteral("xls")}, QStringLiteral("application/vnd.ms-excel")},
        {{QStringLiteral("xlsx")},
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    for (const auto &[extensions, type] : table) {
        if (extensions.contains(extension))
            return type;
    }
    return std::nullopt;
}
