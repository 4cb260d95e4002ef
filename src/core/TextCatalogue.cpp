#include "core/TextCatalogue.h"

#include "core/LogCategory.h"

#include <QCoreApplication>

TAVOLIN_LOG_CATEGORY(lcTextCatalogue, "text-catalogue")

TextCatalogue::TextCatalogue()
{
    // Without it every text still reads, only with "(s)" in place of the
    // singular or plural: worth a line in the log, not a word to the user.
    if (!m_translator.load(QStringLiteral(":/i18n/tavolin_en.qm"))) {
        qCWarning(lcTextCatalogue, "The English catalogue could not be loaded");
        return;
    }
    m_installed = QCoreApplication::installTranslator(&m_translator);
    if (!m_installed)
        qCWarning(lcTextCatalogue, "The English catalogue could not be installed");
}

TextCatalogue::~TextCatalogue()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}
